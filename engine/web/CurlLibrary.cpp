/*
 * Loads libcurl at run time and hands out a table of its functions. The first call of get() opens
 * the library, resolves each symbol and initialises it; later calls reuse the stored outcome. An
 * empty failure text is what marks success.
 */
#include "engine/web/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace furtif {
namespace {

// The library's run-time name on Linux (its soname since libcurl 7.16).
constexpr const char* libraryName = "libcurl.so.4";

template <typename Function>
bool resolve(void* library, const char* name, Function& slot) {
  // The type comes from the slot, so the slot's declaration must match the real signature of the
  // function.
  slot = reinterpret_cast<Function>(dlsym(library, name));
  return slot != nullptr;
}

struct Loaded {
  CurlLibrary functions;
  std::string failure;
};

Loaded load() {
  Loaded loaded;
  // RTLD_NOW makes unresolved symbols fail here instead of at a later call, and RTLD_LOCAL keeps
  // the library's symbols out of other lookups.
  void* library = dlopen(libraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) {
    const char* reason = dlerror();
    loaded.failure = std::string("cannot load ") + libraryName + ": " + (reason ? reason : "unknown reason");
    return loaded;
  }
  CurlLibrary& f = loaded.functions;
  CURLcode (*globalInit)(long) = nullptr;
  // The chain stops at the first missing symbol, leaving later slots null, so the table must not
  // be used unless it is complete.
  const bool complete = resolve(library, "curl_global_init", globalInit) &&
                        resolve(library, "curl_easy_init", f.easyInit) &&
                        resolve(library, "curl_easy_setopt", f.easySetopt) &&
                        resolve(library, "curl_easy_perform", f.easyPerform) &&
                        resolve(library, "curl_easy_getinfo", f.easyGetinfo) &&
                        resolve(library, "curl_easy_cleanup", f.easyCleanup) &&
                        resolve(library, "curl_easy_strerror", f.easyStrerror);
  if (!complete) {
    loaded.failure = std::string(libraryName) + " lacks a function the web client needs";
    return loaded;
  }
  // Not thread-safe, and required before any handle exists: here, once, under call_once.
  if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) loaded.failure = "libcurl could not initialise";
  return loaded;
}

}  // namespace

const CurlLibrary* CurlLibrary::get(std::string& failure) {
  static std::once_flag once;
  static Loaded loaded;
  // A failure is remembered as well: later calls report the same reason without trying again.
  std::call_once(once, [] { loaded = load(); });
  failure = loaded.failure;
  return loaded.failure.empty() ? &loaded.functions : nullptr;
}

}  // namespace furtif
