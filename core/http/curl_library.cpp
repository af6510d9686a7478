#include "http/curl_library.hpp"

#include <dlfcn.h>

#include <string>

#include "base/core_error.hpp"

namespace loomaris::http {

namespace {

// The soname of the libcurl 4 ABI that the headers describe.
constexpr const char* kLibraryName = "libcurl.so.4";

template <typename F>
void find(void* library, F& into, const char* name) {
  into = reinterpret_cast<F>(dlsym(library, name));
  if (into == nullptr) {
    throw CoreError::io(std::string("libcurl has no function ") + name);
  }
}

CurlLibrary load() {
  // Kept for the life of the process, as a linked library would be.
  void* library = dlopen(kLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    throw CoreError::io(std::string("cannot load ") + kLibraryName + ": " + (why ? why : ""));
  }
  CurlLibrary c{};
  find(library, c.global_init, "curl_global_init");
  find(library, c.easy_init, "curl_easy_init");
  find(library, c.easy_cleanup, "curl_easy_cleanup");
  find(library, c.easy_perform, "curl_easy_perform");
  find(library, c.easy_pause, "curl_easy_pause");
  find(library, c.easy_strerror, "curl_easy_strerror");
  find(library, c.slist_append, "curl_slist_append");
  find(library, c.slist_free_all, "curl_slist_free_all");
  find(library, c.multi_init, "curl_multi_init");
  find(library, c.multi_cleanup, "curl_multi_cleanup");
  find(library, c.multi_add_handle, "curl_multi_add_handle");
  find(library, c.multi_remove_handle, "curl_multi_remove_handle");
  find(library, c.multi_perform, "curl_multi_perform");
  find(library, c.multi_poll, "curl_multi_poll");
  find(library, c.multi_info_read, "curl_multi_info_read");
  find(library, c.url, "curl_url");
  find(library, c.url_cleanup, "curl_url_cleanup");
  find(library, c.url_set, "curl_url_set");
  find(library, c.url_get, "curl_url_get");
  find(library, c.free, "curl_free");
  find(library, c.easy_setopt_, "curl_easy_setopt");
  find(library, c.easy_getinfo_, "curl_easy_getinfo");
  // Once per process, with the load, so that a program that never goes online
  // neither loads nor sets up libcurl.
  c.global_init(CURL_GLOBAL_DEFAULT);
  return c;
}

}  // namespace

const CurlLibrary& curl_library() {
  // A failed load throws out of the initialiser and is tried again next time.
  static const CurlLibrary library = load();
  return library;
}

}  // namespace loomaris::http
