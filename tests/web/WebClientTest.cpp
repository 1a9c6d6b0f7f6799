// The web client against a real HTTP server on the loopback interface.
#include <gtest/gtest.h>

#include <chrono>

#include "platform/WebClient.h"
#include "tests/support/HttpServers.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

// The tests share one server, while each test has its own world and takes the client from it.
class WebClientTest : public ::testing::Test {
 protected:
  // The pointer is static because GoogleTest builds a new fixture object for each test, and the
  // server has to outlive them.
  static void SetUpTestSuite() { server_ = new test::LocalHttpServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  WebResponse get(const std::string& url, int timeoutMs = 5000) {
    return world->service<WebClient>().get({url, timeoutMs});
  }

  static test::LocalHttpServer* server_;
  test::TestWorld world;
};

test::LocalHttpServer* WebClientTest::server_ = nullptr;

TEST_F(WebClientTest, ReportsTheFinalStatusOfEveryAnswer) {
  struct Case {
    std::string path;
    int status;
  };
  // A redirect's own status is not reported: /hop/2/404 gives 404. Ten hops are still followed,
  // while the hostile cases expect eleven to fail.
  for (const Case& c : {Case{"/status/200", 200}, Case{"/status/204", 204}, Case{"/status/299", 299},
                        Case{"/status/404", 404}, Case{"/status/500", 500}, Case{"/hop/3/200", 200},
                        Case{"/hop/2/404", 404}, Case{"/hop/10/200", 200}, Case{"/moved", 200}}) {
    SCOPED_TRACE(c.path);
    WebResponse response = get(server_->url(c.path));
    // An error status such as 404 or 500 is still an answer; only a request that got none counts
    // as failed.
    EXPECT_TRUE(response.answered()) << response.error;
    EXPECT_EQ(response.status, c.status);
  }
}

TEST_F(WebClientTest, AChainOfRedirectsEndsWhereItLands) {
  WebResponse response = get(server_->url("/hop/3/200"));
  EXPECT_EQ(response.finalUrl, server_->url("/status/200"));
}

// Hostile servers (redirect loops, other schemes, hangs...): HostileServerTest.cpp.
TEST_F(WebClientTest, RefusesWhatIsNotAPlainWebAddress) {
  for (const std::string& url : {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/"),
                                 std::string("not a url"), std::string("")}) {
    SCOPED_TRACE(url);
    WebResponse response = get(url);
    EXPECT_FALSE(response.answered());
    // Without an answer the status is 0 or that of a redirect; the integer division accepts 300 to
    // 399.
    EXPECT_EQ(response.status == 0 || response.status / 100 == 3, true) << response.status;
  }
}

TEST_F(WebClientTest, AClosedPortFailsAtOnce) {
  auto start = std::chrono::steady_clock::now();
  WebResponse response = get(test::closedPortUrl());
  EXPECT_FALSE(response.answered());
  // Two seconds is well under the default budget of five, so a request that merely timed out would
  // not pass.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
}  // namespace furtif
