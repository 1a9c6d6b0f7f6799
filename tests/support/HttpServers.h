// Real servers on the loopback interface for the web client and the connectivity check.
#pragma once

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace furtif::test {

// /status/N answers N; /hop/K/N redirects K times, then to /status/N; /to-ftp and /to-file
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

// One server for the whole test program, started on first use.
LocalHttpServer& sharedServer();

// An address on a loopback port where nothing listens: connections are refused at once.
std::string closedPortUrl();

}  // namespace furtif::test
