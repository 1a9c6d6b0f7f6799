// libcurl, loaded the first time a request is made rather than when the program starts: with
// the TLS, HTTP/2, LDAP and Kerberos libraries it pulls in, linking it costs every run about
// 10 ms of loading, and most runs (a headless scenario, a test) never go on the web.
#pragma once

#include <curl/curl.h>

#include <string>

namespace furtif {

struct CurlLibrary {
  CURL* (*easyInit)() = nullptr;
  CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easyPerform)(CURL*) = nullptr;
  CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
  void (*easyCleanup)(CURL*) = nullptr;
  const char* (*easyStrerror)(CURLcode) = nullptr;

  // Loaded and globally initialised once, on first use, by whichever thread asks first; stays
  // loaded. Null when it cannot be loaded, with the reason in `failure`.
  static const CurlLibrary* get(std::string& failure);
};

}  // namespace furtif
