// The browser build's web request under node: node's fetch against a real HTTP server on
// 127.0.0.1 in the same process (fetch_server.pre.js), awaited through Asyncify as in the page.
// The rules are the desktop client's (tests/web/WebClientTest.cpp, HostileServerTest.cpp).
#include <emscripten/emscripten.h>

#include <string>

#include "engine/web/BrowserFetch.h"
#include "tests/wasm/NodeCheck.h"

// Sends the browser build's fetch at a local server and checks what comes back: final status,
// final address, error text and time taken. The EM_JS functions read the server's ports and byte
// count from the FurtifServer object on the JavaScript side. Each check builds an address from a
// port, passes it through the local get, which times the awaited call, and tests the result. A
// failed expectation is only tallied, so a case runs on to its end, and finish turns the tally
// into the exit status.
EM_JS(int, test_server_port, (), { return FurtifServer.port; });
EM_JS(int, test_closed_port, (), { return FurtifServer.closedPort; });
EM_JS(double, test_big_bytes_sent, (), { return FurtifServer.bigBytesSent; });

namespace furtif {
namespace {

using nodecheck::check;
using nodecheck::checkEqual;

constexpr int budgetMs = 5000;

std::string url(const std::string& path) { return "http://127.0.0.1:" + std::to_string(test_server_port()) + path; }

struct Timed {
  WebResponse response;
  double elapsedMs;
};

// The clock runs from before the request until it has returned, so the elapsed time includes each
// redirect and any wait for the time-out.
Timed get(const std::string& address, int timeoutMs = budgetMs) {
  const double start = emscripten_get_now();
  WebResponse response = BrowserFetch::get({address, timeoutMs});
  return {std::move(response), emscripten_get_now() - start};
}

void checkEveryFinalStatusIsReported() {
  struct Case {
    std::string path;
    int status;
    std::string finalPath;
  };
  // A status such as 404 or 500 is still an answer: only a request without a final status counts
  // as failed. The hop paths give the number of redirects and then the last status, so /hop/3/200
  // must end at /status/200. Ten redirects must still be followed.
  for (const Case& c : {Case{"/status/200", 200, "/status/200"}, Case{"/status/204", 204, "/status/204"},
                        Case{"/status/299", 299, "/status/299"}, Case{"/status/404", 404, "/status/404"},
                        Case{"/status/500", 500, "/status/500"}, Case{"/moved", 200, "/status/200"},
                        Case{"/hop/3/200", 200, "/status/200"}, Case{"/hop/2/404", 404, "/status/404"},
                        Case{"/hop/10/200", 200, "/status/200"}}) {
    const WebResponse response = get(url(c.path)).response;
    check(response.answered(), c.path + " answered (" + response.error + ")");
    checkEqual(response.status, c.status, c.path + " gives " + std::to_string(c.status) + ", got " +
                                              std::to_string(response.status));
    checkEqual(response.finalUrl, url(c.finalPath), c.path + " ends at " + c.finalPath + ", got " + response.finalUrl);
  }
}

void checkFailuresEndWithAReasonAndNeverHang() {
  struct Case {
    std::string name;
    std::string address;
    int timeoutMs;
    double withinMs;  // from the call to its return
  };
  const std::string closedPort = "http://127.0.0.1:" + std::to_string(test_closed_port()) + "/";
  // The limits fall into two groups. Cases that go out to a port get 2000 ms, well under the 5000
  // ms budget, so a failure that merely ran into the time-out would not pass. Addresses that can
  // be refused before any connection get 100 ms, as does a budget of 0, which must fail at once
  // and not mean "no limit".
  for (const Case& c : {Case{"a redirect loop", url("/loop"), budgetMs, 2000},
                        Case{"a redirect to ftp", url("/to-ftp"), budgetMs, 2000},
                        Case{"a redirect to data", url("/to-data"), budgetMs, 2000},
                        Case{"a closed port", closedPort, budgetMs, 2000},
                        Case{"an ftp address", "ftp://127.0.0.1/", budgetMs, 100},
                        Case{"a file address", "file:///etc/hostname", budgetMs, 100},
                        Case{"a data address", "data:text/plain,200", budgetMs, 100},
                        Case{"no address", "not a url", budgetMs, 100},
                        Case{"an empty address", "", budgetMs, 100},
                        Case{"no time at all", url("/status/200"), 0, 100}}) {
    const Timed timed = get(c.address, c.timeoutMs);
    check(!timed.response.answered(), c.name + ": no answer");
    // Status 0 is what an unanswered request reports, so a redirect's own status must not show
    // through here.
    checkEqual(timed.response.status, 0, c.name + ": status 0, got " + std::to_string(timed.response.status));
    check(timed.elapsedMs < c.withinMs, c.name + ": ends within " + std::to_string(c.withinMs) + " ms, took " +
                                            std::to_string(timed.elapsedMs));
    std::printf("    %s: %.0f ms, %s\n", c.name.c_str(), timed.elapsedMs, timed.response.error.c_str());
  }
}

void checkAnAnswerPastTheTimeOutFails() {
  // Both budgets are shorter than the server's delay, so neither request may see the answer.
  for (int timeoutMs : {300, budgetMs}) {
    const Timed timed = get(url("/slow"), timeoutMs);
    const std::string name = "a 7 s answer with " + std::to_string(timeoutMs) + " ms";
    check(!timed.response.answered(), name + ": no answer");
    check(timed.response.error.find("time-out") != std::string::npos, name + ": says time-out: " + timed.response.error);
    // The window is 250 to 1299 ms for a budget of 300, and 4950 to 5999 ms for 5000. The 50 ms
    // below allows for timer rounding; the upper end stays under 7 s, so waiting for the answer
    // would fail.
    check(timed.elapsedMs >= timeoutMs - 50 && timed.elapsedMs < timeoutMs + 1000,
          name + ": ends at the time-out, took " + std::to_string(timed.elapsedMs));
  }
}

void checkABodyIsNotRead() {
  const WebResponse response = get(url("/big")).response;
  checkEqual(response.status, 200, "the status of a 100 MB answer");
  // The server shares this process and its event loop, so it can only send while this code sleeps.
  // Without the pause the count would be low even if the transfer were still going on.
  emscripten_sleep(300);
  const double sent = test_big_bytes_sent();
  // Some data may leave before the transfer stops, so the limit is half of the body and not zero.
  check(sent < 50.0 * 1024 * 1024, "the transfer stopped at the headers: " + std::to_string(sent / (1024 * 1024)) + " MB sent");
}

}  // namespace
}  // namespace furtif

int main() {
  using furtif::nodecheck::runCase;
  runCase("EveryFinalStatusIsReportedAfterItsRedirects", furtif::checkEveryFinalStatusIsReported);
  runCase("FailuresEndWithAReasonAndNeverHang", furtif::checkFailuresEndWithAReasonAndNeverHang);
  runCase("AnAnswerPastTheTimeOutFails", furtif::checkAnAnswerPastTheTimeOutFails);
  runCase("ABodyIsNotRead", furtif::checkABodyIsNotRead);
  return furtif::nodecheck::finish("BrowserFetchNodeTest");
}
