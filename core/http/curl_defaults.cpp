/*
 * Applies to a curl easy handle the options that every request starts from; only the connect
 * time-out comes from the policy.
 */
#include "http/curl_defaults.hpp"

#include "http/curl_library.hpp"

namespace loomaris::http {

void set_request_defaults(CURL* curl, const std::string& url, const ClientPolicy& policy,
                          char* errbuf) {
  http::curl_library().easy_setopt(curl, CURLOPT_URL, url.c_str());
  http::curl_library().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  http::curl_library().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  // An empty proxy also overrides proxy environment variables such as https_proxy.
  http::curl_library().easy_setopt(curl, CURLOPT_PROXY, "");
  http::curl_library().easy_setopt(curl, CURLOPT_NOPROXY, "*");
  http::curl_library().easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  http::curl_library().easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  http::curl_library().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  http::curl_library().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                                   static_cast<long>(policy.connect_timeout.count()));
  // libcurl keeps this pointer, so the buffer must stay valid while the handle uses it.
  http::curl_library().easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
}

}  // namespace loomaris::http
