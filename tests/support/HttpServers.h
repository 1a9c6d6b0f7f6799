// Real servers on the loopback interface for the web client and the connectivity check.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace furtif::test {

// /status/N answers N; /hop/K/N redirects K times, then to /status/N; /moved redirects to
// /status/200 with a body of its own; /to-ftp and /to-file
// redirect out of http; /loop redirects to itself.
class LocalHttpServer {
 public:
  LocalHttpServer();
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;
  std::string url(const std::string& path) const;

 private:
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
};

// A socket that listens but never accepts: connections complete in the kernel and then hear
// nothing, like a server that hangs.
class SilentServer {
 public:
  SilentServer();
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback server that answers every connection with raw bytes of its own making: what no
// well-behaved HTTP server sends (trickled or endless headers, a malformed status line, TLS
// records on a plain connection). Connections are served one at a time on its own thread.
class RawServer {
 public:
  // The connection: its socket, and whether the server is stopping (long answers end then).
  struct Connection {
    int fd;
    const std::atomic<bool>& stopping;
    std::atomic<std::uint64_t>& sent;
    // Sends all of `bytes`; false once the client has gone or the server stops.
    bool send(std::string_view bytes) const;
    // Reads what the client sent up to the end of its request headers (or a pause).
    std::string readRequest() const;
  };
  using Behaviour = std::function<void(const Connection&)>;

  explicit RawServer(Behaviour behaviour);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;
  int port() const { return port_; }
  std::string url(const std::string& scheme = "http", const std::string& path = "/") const;
  // Bytes sent to clients so far.
  std::uint64_t bytesSent() const { return sent_; }

 private:
  void serve();
  Behaviour behaviour_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> sent_{0};
  std::thread thread_;
};

// One server for the whole test program, started on first use.
LocalHttpServer& sharedServer();

// An address on a loopback port where nothing listens: connections are refused at once.
std::string closedPortUrl();

}  // namespace furtif::test
