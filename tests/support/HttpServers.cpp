/*
 * Test servers on loopback ports picked by the kernel, each able to take connections once its
 * constructor returns. The HTTP and raw servers run their loops on threads that their destructors
 * stop and join; the silent one has no thread and leaves its connections in the listen queue. The
 * raw server lends each accepted socket to its behaviour as a Connection, which also carries the
 * stop flag so that a long answer can end early.
 */
#include "tests/support/HttpServers.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>

#include <chrono>
#include <stdexcept>

namespace furtif::test {

LocalHttpServer::LocalHttpServer() : server_(std::make_unique<httplib::Server>()) {
  server_->Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    res.status = std::stoi(req.matches[1]);
    res.set_content("body", "text/plain");
  });
  server_->Get(R"(/hop/(\d+)/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
    const int hops = std::stoi(req.matches[1]);
    const std::string status = req.matches[2];
    // Counts down: /hop/3/204 leads to /hop/2/204, /hop/1/204, then /status/204, which makes three
    // redirects.
    res.set_redirect(hops > 1 ? "/hop/" + std::to_string(hops - 1) + "/" + status : "/status/" + status);
  });
  server_->Get("/moved", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("/status/200");
    res.set_content(std::string(64 * 1024, 'm'), "text/plain");
  });
  server_->Get("/to-ftp", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/x"); });
  server_->Get("/to-file", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("file:///etc/hostname"); });
  server_->Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("the test HTTP server cannot bind a loopback port");
  // The port is bound before the thread starts, so url() has it at once. The wait that follows
  // gives stop() a running server to end.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LocalHttpServer::~LocalHttpServer() {
  server_->stop();
  thread_.join();
}

std::string LocalHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

SilentServer::SilentServer() {
  fd_ = socket(AF_INET, SOCK_STREAM, 0);
  // The port stays 0, which lets the kernel choose a free one; getsockname reads the choice back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd_, 4) != 0 ||
      getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // A constructor that throws gets no destructor call, so the socket is closed here.
    if (fd_ >= 0) close(fd_);
    throw std::runtime_error("the silent test server cannot listen on a loopback port");
  }
  port_ = ntohs(address.sin_port);
}

SilentServer::~SilentServer() { close(fd_); }

namespace {

int listenOnLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("a test server cannot listen on a loopback port");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Waits up to `ms` for `fd` to be readable; false on time-out or when the server stops.
bool readable(int fd, int ms) {
  pollfd entry{fd, POLLIN, 0};
  // A hang-up or an error also makes poll return a positive count; the accept or recv that follows
  // then reports it.
  return poll(&entry, 1, ms) > 0;
}

}  // namespace

RawServer::RawServer(Behaviour behaviour) : behaviour_(std::move(behaviour)) {
  // The socket must be listening before the thread starts, since serve() polls it straight away.
  fd_ = listenOnLoopback(port_);
  thread_ = std::thread([this] { serve(); });
}

RawServer::~RawServer() {
  // The flag goes first, so the woken thread sees it and leaves its loop. The socket is closed
  // only after the join, or the thread could poll a descriptor number already reused.
  stopping_ = true;
  shutdown(fd_, SHUT_RDWR);  // wakes the accepting thread
  thread_.join();
  close(fd_);
}

std::string RawServer::url(const std::string& scheme, const std::string& path) const {
  return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
}

void RawServer::serve() {
  while (!stopping_) {
    if (!readable(fd_, 50)) continue;
    const int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) continue;
    Connection connection{client, stopping_, sent_};
    // The socket is closed as soon as this returns, so a behaviour must neither close it nor keep
    // it.
    behaviour_(connection);
    close(client);
  }
}

bool RawServer::Connection::send(std::string_view bytes) const {
  while (!bytes.empty()) {
    if (stopping) return false;
    pollfd entry{fd, POLLOUT, 0};
    // A time-out is no failure: the loop looks at the stop flag and waits again.
    if (poll(&entry, 1, 50) <= 0) continue;
    // Without MSG_NOSIGNAL, writing to a client that has gone would raise SIGPIPE and could end
    // the test program. A send may take only part of the bytes; the rest goes round the loop.
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    this->sent += static_cast<std::uint64_t>(sent);
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::string RawServer::Connection::readRequest() const {
  std::string request;
  char buffer[4096];
  // The whole text is searched each time, so an end marker split between two reads is still found.
  // After 500 ms of silence the result may be partial or empty.
  while (request.find("\r\n\r\n") == std::string::npos && readable(fd, 500)) {
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    request.append(buffer, static_cast<std::size_t>(got));
  }
  return request;
}

LocalHttpServer& sharedServer() {
  static LocalHttpServer server;
  return server;
}

std::string closedPortUrl() {
  int port = 0;
  {
    // Binding a listener finds a free port; leaving the block closes it, so connections to that
    // port are refused.
    SilentServer probe;
    port = probe.port();
  }  // closed again here
  return "http://127.0.0.1:" + std::to_string(port) + "/";
}

}  // namespace furtif::test
