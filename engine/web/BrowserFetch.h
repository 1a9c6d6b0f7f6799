// One GET through the browser's fetch, waited for: the browser build's web request.
//
// The game's thread is the page's only one, so "blocking" means Asyncify: the call unwinds the
// wasm stack into the page, awaits the fetch (the page's event loop runs meanwhile, the game's
// frames do not) and rewinds once it settles. Every function that can be on the stack then must
// be instrumented: cmake/WebAsyncify.cmake lists them.
//
// As on the desktop: the final status after redirects, 0 and a reason when no response came
// (refused, unreachable, the time-out, a redirect to another scheme); only http and https. The
// browser adds its rules: a response of another site that does not allow this page (CORS) is no
// response, and fetch follows at most 20 redirects whatever `maxRedirects` says. The body is
// never read: the transfer is cancelled once the headers are in.
#pragma once

#include "platform/WebClient.h"

namespace furtif {

class BrowserFetch {
 public:
  // Never throws; returns within request.timeoutMs (and the page's own scheduling).
  static WebResponse get(const WebRequest& request);
};

}  // namespace furtif
