// The settings that every request of the core's HTTP clients starts from, so
// that the service transport and the model file transport cannot drift apart
// on them.
#pragma once

#include <curl/curl.h>

#include <string>

#include "http/client_policy.hpp"

namespace loomaris::http {

// The address; http and https only; no redirect followed by libcurl itself
// (the redirect chain of redirects.hpp decides); no proxy; certificate and
// host checks on; no signals; the policy's connect time-out; the error buffer
// (of CURL_ERROR_SIZE bytes) that fills in the failure texts.
void set_request_defaults(CURL* curl, const std::string& url, const ClientPolicy& policy,
                          char* errbuf);

}  // namespace loomaris::http
