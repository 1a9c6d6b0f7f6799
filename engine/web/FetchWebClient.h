// The web client in the browser: the browser's fetch (BrowserFetch), waited for with Asyncify.
#pragma once

#include "platform/WebClient.h"

namespace furtif {

class FetchWebClient final : public WebClient {
 public:
  explicit FetchWebClient(World& world);
  WebResponse get(const WebRequest& request) override;
};

}  // namespace furtif
