// Servers that misbehave on purpose, all on the loopback interface: each request ends within the
// client's 5 s budget, as a failure (or, for a body too large to want, the status alone), and
// nothing the server sends is kept in memory (the peak RSS during the request stays low).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/WebClient.h"
#include "tests/support/HttpServers.h"
#include "tests/support/TestWorld.h"

namespace furtif {
namespace {

using namespace std::chrono_literals;
using Connection = test::RawServer::Connection;

constexpr int budgetMs = 5000;
constexpr std::size_t megabyte = 1024 * 1024;

long residentBytes() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0;
  long resident = 0;
  statm >> pages >> resident;
  return resident * ::sysconf(_SC_PAGESIZE);
}

// The process's peak RSS since the last reset (Linux's VmHWM; "5" to clear_refs resets it).
void resetPeakResident() { std::ofstream("/proc/self/clear_refs") << "5"; }
long peakResidentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6)) * 1024;
  }
  return 0;
}

void trickleHeaders(const Connection& c) {
  c.readRequest();
  if (!c.send("HTTP/1.1 200 OK\r\nX-Slow: ")) return;
  while (c.send("a")) std::this_thread::sleep_for(100ms);
}

void megabyteHeader(const Connection& c) {
  c.readRequest();
  c.send("HTTP/1.1 200 OK\r\nX-Big: " + std::string(megabyte, 'a') + "\r\nContent-Length: 0\r\n\r\n");
}

void hundredMegabyteBody(const Connection& c) {
  c.readRequest();
  if (!c.send("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
              std::to_string(100 * megabyte) + "\r\n\r\n")) {
    return;
  }
  const std::string chunk(64 * 1024, 'b');
  for (std::size_t sent = 0; sent < 100 * megabyte && c.send(chunk); sent += chunk.size()) {
  }
}

std::function<void(const Connection&)> answer(std::string bytes) {
  return [bytes](const Connection& c) {
    c.readRequest();
    c.send(bytes);
  };
}

// What a TLS server sends to a client that does not speak TLS: a fatal alert record.
const std::string tlsAlert("\x15\x03\x03\x00\x02\x02\x28", 7);

struct HostileCase {
  const char* name;
  // Starts what the case needs (if anything) and returns the address to ask.
  std::function<std::string(std::vector<std::unique_ptr<test::RawServer>>&)> start;
  bool answers = false;  // the status alone is a sound answer (the body is not wanted)
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

std::string rawServer(std::vector<std::unique_ptr<test::RawServer>>& servers, test::RawServer::Behaviour behaviour,
                      const std::string& scheme = "http") {
  servers.push_back(std::make_unique<test::RawServer>(std::move(behaviour)));
  return servers.back()->url(scheme);
}

std::string shared(const std::string& path) { return test::sharedServer().url(path); }

class HostileServer : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileServer, EndsWithinTheBudgetWithoutKeepingWhatItSent) {
  const HostileCase& c = GetParam();
  std::vector<std::unique_ptr<test::RawServer>> servers;
  const std::string url = c.start(servers);
  test::TestWorld world;
  resetPeakResident();
  const long residentBefore = residentBytes();
  const auto start = std::chrono::steady_clock::now();
  const WebResponse response = world->service<WebClient>().get({url, budgetMs});
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  const long grown = peakResidentBytes() - residentBefore;

  EXPECT_EQ(response.answered(), c.answers) << response.error;
  if (!c.answers) {
    EXPECT_FALSE(response.error.empty());
  }
  EXPECT_LE(elapsed.count(), budgetMs + 500) << response.error;
  // Far below the 100 MB a buffered body would take; TLS's first set-up alone takes 20 MB under
  // the sanitizers.
  EXPECT_LT(grown, static_cast<long>(48 * megabyte)) << grown / megabyte << " MB at the peak";
  for (const auto& server : servers) EXPECT_LT(server->bytesSent(), 100 * megabyte);
  RecordProperty("elapsedMs", static_cast<int>(elapsed.count()));
  std::printf("%s: %lld ms, %s\n", c.name, static_cast<long long>(elapsed.count()),
              response.answered() ? ("status " + std::to_string(response.status)).c_str() : response.error.c_str());
}

// A listener that never accepts, for the lifetime of the test program's cases.
std::string silentServerUrl() {
  static test::SilentServer silent;
  return "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileServer,
    ::testing::Values(
        HostileCase{"neverAnswers", [](auto&) { return silentServerUrl(); }},
        HostileCase{"trickledHeaders", [](auto& s) { return rawServer(s, trickleHeaders); }},
        HostileCase{"redirectLoop", [](auto&) { return shared("/loop"); }},
        HostileCase{"redirectToFtp", [](auto&) { return shared("/to-ftp"); }},
        HostileCase{"redirectToFile", [](auto&) { return shared("/to-file"); }},
        HostileCase{"elevenRedirects", [](auto&) { return shared("/hop/11/200"); }},
        HostileCase{"megabyteHeader", [](auto& s) { return rawServer(s, megabyteHeader); }},
        HostileCase{"hundredMegabyteBody", [](auto& s) { return rawServer(s, hundredMegabyteBody); }, true},
        HostileCase{"statusNotANumber", [](auto& s) { return rawServer(s, answer("HTTP/1.1 2x0 OK\r\n\r\n")); }},
        HostileCase{"statusLineGarbage", [](auto& s) { return rawServer(s, answer("\x01\x02 nonsense\r\n\r\n")); }},
        HostileCase{"closedWithoutAnswer", [](auto& s) { return rawServer(s, answer("")); }},
        HostileCase{"tlsToAPlainPort", [](auto&) { return "https" + shared("/status/200").substr(4); }},
        HostileCase{"plainToATlsPort", [](auto& s) { return rawServer(s, answer(tlsAlert)); }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace furtif
