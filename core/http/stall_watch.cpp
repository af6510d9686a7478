/*
 * Restarts the wait on each check made while libcurl still reports a connect time of zero;
 * afterwards measures idle time on the steady clock.
 */
#include "http/stall_watch.hpp"

#include "http/curl_library.hpp"

namespace loomaris::http {

bool StallWatch::stalled(CURL* curl, std::chrono::milliseconds limit) {
  curl_off_t connected = 0;
  http::curl_library().easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connected);
  if (connected == 0) {
    moved();
    return false;
  }
  return std::chrono::steady_clock::now() - last_progress_ > limit;
}

}  // namespace loomaris::http
