#include "engine/web/CurlWebClient.h"

#include <memory>
#include <string>

#include "engine/web/CurlLibrary.h"
#include "platform/World.h"

namespace furtif {
namespace {

// Only the status is wanted: the transfer stops at the first byte of the final body, so a huge
// or endless body costs nothing. (curl skips the bodies of redirects it follows by itself.)
size_t stopAtBody(char*, size_t, size_t, void* bodyStarted) {
  *static_cast<bool*>(bodyStarted) = true;
  return 0;
}

struct EasyDeleter {
  const CurlLibrary* curl;
  void operator()(CURL* handle) const { curl->easyCleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

// Every option is checked: a libcurl built without one of them must fail the request, never
// quietly drop the scheme restriction or the time-out.
CURLcode setOptions(const CurlLibrary& library, CURL* curl, const WebRequest& request, char* errorBuffer,
                    bool* bodyStarted) {
  CURLcode code = CURLE_OK;
  auto set = [&](CURLoption option, auto value) {
    if (code == CURLE_OK) code = library.easySetopt(curl, option, value);
  };
  set(CURLOPT_ERRORBUFFER, errorBuffer);
  set(CURLOPT_URL, request.url.c_str());
  set(CURLOPT_HTTPGET, 1L);
  set(CURLOPT_PROTOCOLS_STR, "http,https");
  set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  set(CURLOPT_FOLLOWLOCATION, 1L);
  set(CURLOPT_MAXREDIRS, static_cast<long>(request.maxRedirects));
  set(CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeoutMs));
  set(CURLOPT_NOSIGNAL, 1L);
  set(CURLOPT_WRITEFUNCTION, stopAtBody);
  set(CURLOPT_WRITEDATA, static_cast<void*>(bodyStarted));
  set(CURLOPT_USERAGENT, "furtif/1.0");
  return code;
}

}  // namespace

CurlWebClient::CurlWebClient(World& world) : WebClient(world) {}

WebResponse CurlWebClient::get(const WebRequest& request) {
  WebResponse response;
  response.finalUrl = request.url;
  response.error = unsendable(request);
  if (!response.error.empty()) return response;
  std::string failure;
  const CurlLibrary* library = CurlLibrary::get(failure);
  if (!library) {
    response.error = failure;
    return response;
  }
  EasyHandle curl(library->easyInit(), EasyDeleter{library});
  if (!curl) {
    response.error = "libcurl could not create a request";
    return response;
  }
  char errorBuffer[CURL_ERROR_SIZE] = {};
  bool bodyStarted = false;
  CURLcode code = setOptions(*library, curl.get(), request, errorBuffer, &bodyStarted);
  if (code == CURLE_OK) code = library->easyPerform(curl.get());
  if (code == CURLE_WRITE_ERROR && bodyStarted) code = CURLE_OK;

  char* effectiveUrl = nullptr;
  if (library->easyGetinfo(curl.get(), CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl) {
    response.finalUrl = effectiveUrl;
  }
  if (code != CURLE_OK) {
    response.error = errorBuffer[0] != '\0' ? errorBuffer : library->easyStrerror(code);
    return response;
  }
  long status = 0;
  library->easyGetinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  if (status == 0) response.error = "no HTTP response";
  return response;
}

FURTIF_SERVICE(CurlWebClient, WebClient, 600)

}  // namespace furtif
