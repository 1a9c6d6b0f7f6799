/*
 * Satisfies the web client interface by passing each request unchanged to BrowserFetch and
 * returning its response as is.
 */
#include "engine/web/FetchWebClient.h"

#include "engine/web/BrowserFetch.h"
#include "platform/World.h"

namespace furtif {

FetchWebClient::FetchWebClient(World& world) : WebClient(world) {}

WebResponse FetchWebClient::get(const WebRequest& request) { return BrowserFetch::get(request); }

FURTIF_SERVICE(FetchWebClient, WebClient, 600)

}  // namespace furtif
