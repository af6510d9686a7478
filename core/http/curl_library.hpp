// libcurl, loaded the first time a request reaches the network rather than
// with the program: it brings some thirty libraries of its own (TLS, SSH,
// LDAP, Kerberos, ...), whose loading and symbol binding would otherwise be
// most of every start of a program that never goes online (the request
// driver answering one request). The functions the core calls, by the names
// libcurl gives them without their "curl_" prefix.
#pragma once

#include <curl/curl.h>

namespace loomaris::http {

struct CurlLibrary {
  decltype(&::curl_global_init) global_init;
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_perform) easy_perform;
  decltype(&::curl_easy_pause) easy_pause;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
  decltype(&::curl_free) free;

  // The option calls take one value after the option, whatever its kind.
  template <typename T>
  CURLcode easy_setopt(CURL* curl, CURLoption option, T value) const {
    return easy_setopt_(curl, option, value);
  }
  template <typename T>
  CURLcode easy_getinfo(CURL* curl, CURLINFO info, T* out) const {
    return easy_getinfo_(curl, info, out);
  }

  decltype(&::curl_easy_setopt) easy_setopt_;
  decltype(&::curl_easy_getinfo) easy_getinfo_;
};

// The library, loaded once (from any thread) with every function found;
// throws CoreError::io naming what is missing when it cannot be.
const CurlLibrary& curl_library();

}  // namespace loomaris::http
