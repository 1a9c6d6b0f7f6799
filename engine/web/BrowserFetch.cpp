/*
 * Sends a GET through the browser's fetch and reports the status and final address, without the
 * body. The C++ caller is suspended until the JavaScript promise settles. A status of 0 means no
 * readable response; the address and reason are left in one slot on Module, which the next fetch
 * replaces, so they must be read straight after it. A timer aborts the fetch at the time-out, and
 * the aborted signal tells that case from other failures.
 */
#include "engine/web/BrowserFetch.h"

#include <emscripten/emscripten.h>

#include <string>

// The JavaScript of EM_JS is one line once the preprocessor has it: every statement ends in a
// semicolon, no comment goes inside, and strings take double quotes (a C character constant
// cannot be empty).
EM_ASYNC_JS(int, furtif_fetch_status, (const char* url, int timeoutMs), {
  var outcome = {finalUrl : "", error : ""};
  Module["furtifLastFetch"] = outcome;
  var address = UTF8ToString(url);
  var target;
  try {
    target = new URL(address);
  } catch (e) {
    outcome.error = "not a web address: " + address;
    return 0;
  }
  if (target.protocol !== "http:" && target.protocol !== "https:") {
    outcome.error = "not an http or https address: " + address;
    return 0;
  }
  var controller = new AbortController();
  var timer = setTimeout(function() { controller.abort(); }, timeoutMs);
  try {
    var response = await fetch(target.href, {
      method : "GET",
      redirect : "follow",
      cache : "no-store",
      credentials : "omit",
      signal : controller.signal
    });
    if (response.url) outcome.finalUrl = response.url;
    if (response.body) response.body.cancel().catch(function() {});
    if (response.type === "opaque" || response.type === "opaqueredirect" || !response.status) {
      outcome.error = "no response the page may read";
      return 0;
    }
    return response.status;
  } catch (e) {
    outcome.error = controller.signal.aborted
                        ? "time-out: no answer within " + timeoutMs + " ms"
                        : "no answer (refused, unreachable, a bad redirect, or another site that does not allow this page): " +
                              String(e && e.message ? e.message : e) +
                              (e && e.cause && e.cause.message ? " (" + e.cause.message + ")" : "");
    return 0;
  } finally {
    clearTimeout(timer);
  }
});

// 0: the final address, 1: why no response came.
EM_JS(int, furtif_fetch_detail_bytes, (int which), {
  var outcome = Module["furtifLastFetch"];
  return lengthBytesUTF8(outcome ? (which ? outcome.error : outcome.finalUrl) : "");
});

// The capacity counts the closing zero byte; text that does not fit is cut short.
EM_JS(void, furtif_fetch_detail_copy, (int which, char* out, int capacity), {
  var outcome = Module["furtifLastFetch"];
  stringToUTF8(outcome ? (which ? outcome.error : outcome.finalUrl) : "", out, capacity);
});

namespace furtif {
namespace {

// The byte count leaves out the closing zero, hence the + 1: the zero lands on the string's own
// terminator.
std::string fetchDetail(int which) {
  std::string text(static_cast<std::size_t>(furtif_fetch_detail_bytes(which)), '\0');
  if (!text.empty()) furtif_fetch_detail_copy(which, text.data(), static_cast<int>(text.size()) + 1);
  return text;
}

}  // namespace

WebResponse BrowserFetch::get(const WebRequest& request) {
  WebResponse response;
  // Stands as the answer when the request is refused or the browser reports no address of its own.
  response.finalUrl = request.url;
  response.error = unsendable(request);
  if (!response.error.empty()) return response;
  // Blocks this call for up to about timeoutMs. An HTTP error such as 404 comes back as its
  // status, not as a failure.
  response.status = furtif_fetch_status(request.url.c_str(), request.timeoutMs);
  if (std::string finalUrl = fetchDetail(0); !finalUrl.empty()) response.finalUrl = std::move(finalUrl);
  if (response.status == 0) {
    response.error = fetchDetail(1);
    if (response.error.empty()) response.error = "no HTTP response";
  }
  return response;
}

}  // namespace furtif
