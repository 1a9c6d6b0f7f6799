// The web client against a real HTTP server on the loopback interface.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/WebClient.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// /status/N answers N; /hop/K/N redirects K times, then to /status/N; /to-ftp and /to-file
// redirect out of http; /loop redirects to itself.
class LocalServer {
 public:
  LocalServer() {
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("body", "text/plain");
    });
    server_.Get(R"(/hop/(\d+)/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      int hops = std::stoi(req.matches[1]);
      std::string status = req.matches[2];
      res.set_redirect(hops > 1 ? "/hop/" + std::to_string(hops - 1) + "/" + status : "/status/" + status);
    });
    server_.Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/x"); });
    server_.Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
    server_.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LocalServer() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// A socket that listens but never accepts: connections complete in the kernel and then hear
// nothing, like a server that hangs.
class SilentServer {
 public:
  SilentServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(fd_, 4);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

int closedPort() {
  SilentServer probe;
  return probe.port();  // closed again when the probe goes
}

class WebClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new LocalServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  WebResponse get(const std::string& url, int timeoutMs = 5000) {
    return world->service<WebClient>().get({url, timeoutMs});
  }

  static LocalServer* server_;
  test::TestWorld world;
};

LocalServer* WebClientTest::server_ = nullptr;

TEST_F(WebClientTest, ReportsTheFinalStatusOfEveryAnswer) {
  struct Case {
    std::string path;
    int status;
  };
  for (const Case& c : {Case{"/status/200", 200}, Case{"/status/204", 204}, Case{"/status/299", 299},
                        Case{"/status/404", 404}, Case{"/status/500", 500}, Case{"/hop/3/200", 200},
                        Case{"/hop/2/404", 404}, Case{"/hop/10/200", 200}}) {
    SCOPED_TRACE(c.path);
    WebResponse response = get(server_->url(c.path));
    EXPECT_TRUE(response.answered()) << response.error;
    EXPECT_EQ(response.status, c.status);
  }
}

TEST_F(WebClientTest, AChainOfRedirectsEndsWhereItLands) {
  WebResponse response = get(server_->url("/hop/3/200"));
  EXPECT_EQ(response.finalUrl, server_->url("/status/200"));
}

TEST_F(WebClientTest, RefusesWhatIsNotAPlainWebAnswer) {
  for (const std::string& url : {server_->url("/to-ftp"), server_->url("/to-file"), server_->url("/loop"),
                                 server_->url("/hop/11/200"), std::string("file:///etc/hostname"),
                                 std::string("ftp://127.0.0.1/"), std::string("not a url"), std::string("")}) {
    SCOPED_TRACE(url);
    WebResponse response = get(url);
    EXPECT_FALSE(response.answered());
    EXPECT_EQ(response.status == 0 || response.status / 100 == 3, true) << response.status;
  }
}

TEST_F(WebClientTest, AClosedPortFailsAtOnce) {
  auto start = std::chrono::steady_clock::now();
  WebResponse response = get("http://127.0.0.1:" + std::to_string(closedPort()) + "/");
  EXPECT_FALSE(response.answered());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST_F(WebClientTest, AServerThatNeverAnswersFailsAfterTheTimeOut) {
  SilentServer silent;
  auto start = std::chrono::steady_clock::now();
  WebResponse response = get("http://127.0.0.1:" + std::to_string(silent.port()) + "/", 5000);
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(response.answered());
  EXPECT_EQ(response.status, 0);
  EXPECT_GE(elapsed, std::chrono::milliseconds(4900));
  EXPECT_LT(elapsed, std::chrono::seconds(30));
}

}  // namespace
}  // namespace furtif
