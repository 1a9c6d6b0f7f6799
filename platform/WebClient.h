// One blocking web request at a time. It blocks the calling (game) thread until the answer or
// the time-out, so callers keep it to rare moments (the connectivity check).
#pragma once

#include <string>

#include "platform/WorldService.h"

namespace furtif {

struct WebRequest {
  std::string url;           // http:// or https:// only, for every redirect too
  int timeoutMs = 5000;      // the whole exchange, redirects included
  int maxRedirects = 10;
};

struct WebResponse {
  // Status of the final response after redirects; 0 when no response came.
  int status = 0;
  // Empty when a final response came; otherwise why not (bad address, refused, time-out,
  // too many redirects, a redirect to another scheme...).
  std::string error;
  std::string finalUrl;
  bool answered() const { return error.empty(); }
};

// Why `request` cannot be sent at all, whatever the client; empty when it can.
inline std::string unsendable(const WebRequest& request) {
  return request.timeoutMs > 0 ? std::string() : std::string("time-out must be above 0 ms");
}

class WebClient : public WorldService {
 public:
  using WorldService::WorldService;
  // A GET following redirects; the body is not read (the transfer ends where it starts). Never throws.
  virtual WebResponse get(const WebRequest& request) = 0;
};

}  // namespace furtif
