// The stall rule of the core's HTTP clients (the read and write time-outs of
// the client policy): before the connection stands, the connect time-out
// applies alone; once it stands, a transfer that moved no byte for longer
// than its limit has stalled.
#pragma once

#include <curl/curl.h>

#include <chrono>

namespace loomaris::http {

class StallWatch {
 public:
  // A byte moved (or the wait begins) now.
  void moved() { last_progress_ = std::chrono::steady_clock::now(); }
  // True when the connection of `curl` stands and nothing moved for longer
  // than `limit`; while it does not stand yet, the wait starts over.
  bool stalled(CURL* curl, std::chrono::milliseconds limit);

 private:
  std::chrono::steady_clock::time_point last_progress_ = std::chrono::steady_clock::now();
};

}  // namespace loomaris::http
