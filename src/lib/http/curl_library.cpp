#include "curl_library.h"

#include <dlfcn.h>

#include <string>
#include <type_traits>

namespace tallywise {

Result<CurlLibrary> loadCurlLibrary(const char* soname) {
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return Failure{std::string("the HTTP client cannot start: ") + dlerror()};
  CurlLibrary library{};
  std::string missing;
  const auto bind = [&](auto& slot, const char* name) {
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(dlsym(handle, name));
    if (slot == nullptr) missing += (missing.empty() ? "" : ", ") + std::string(name);
  };
  bind(library.url, "curl_url");
  bind(library.urlSet, "curl_url_set");
  bind(library.urlCleanup, "curl_url_cleanup");
  bind(library.urlStrerror, "curl_url_strerror");
  bind(library.easyInit, "curl_easy_init");
  bind(library.easySetopt, "curl_easy_setopt");
  bind(library.easyGetinfo, "curl_easy_getinfo");
  bind(library.easyPerform, "curl_easy_perform");
  bind(library.easyCleanup, "curl_easy_cleanup");
  bind(library.easyStrerror, "curl_easy_strerror");
  bind(library.slistAppend, "curl_slist_append");
  bind(library.slistFreeAll, "curl_slist_free_all");
  decltype(&curl_global_init) globalInit = nullptr;
  bind(globalInit, "curl_global_init");
  if (!missing.empty()) {
    return Failure{"the HTTP client cannot start: " + std::string(soname) + " lacks " + missing +
                   " (libcurl 7.85 or later is needed)"};
  }
  if (const CURLcode code = globalInit(CURL_GLOBAL_DEFAULT); code != CURLE_OK) {
    return Failure{std::string("the HTTP client cannot start: ") + library.easyStrerror(code)};
  }
  return library;
}

const Result<CurlLibrary>& curlLibrary() {
  // The name the linker would have recorded: the ABI the headers describe.
  static const Result<CurlLibrary> library = loadCurlLibrary("libcurl.so.4");
  return library;
}

}  // namespace tallywise
