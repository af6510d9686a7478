// The settings that every request of the core's HTTP clients starts from, so
// that the service transport and the model file transport cannot drift apart
// on them.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <string>

namespace loomaris::service {

// The address; http and https only; no redirect followed by libcurl itself
// (each client decides where a redirect may go); no proxy; certificate and
// host checks on; no signals; the connect time-out; the error buffer (of
// CURL_ERROR_SIZE bytes) that fills in the failure texts.
void set_request_defaults(CURL* curl, const std::string& url,
                          std::chrono::milliseconds connect_timeout, char* errbuf);

}  // namespace loomaris::service
