// The web client on libcurl: one easy handle per request, body discarded.
#pragma once

#include "platform/WebClient.h"

namespace furtif {

class CurlWebClient final : public WebClient {
 public:
  explicit CurlWebClient(World& world);
  WebResponse get(const WebRequest& request) override;
};

}  // namespace furtif
