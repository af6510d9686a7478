// The program's own start on a workspace folder (its set-up hook), then its
// background threads on the stand-in engine with short waits and no update
// check, for the suites of jobs the worker runs. The engine logs every job it
// is sent.
#pragma once

#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ai/jobs.hpp"
#include "json/strict_reader.hpp"
#include "setup/setup_app.hpp"
#include "sidecar/background_threads.hpp"
#include "standin_engine.hpp"

namespace loomaris::testing {

class ProgramRun {
 public:
  explicit ProgramRun(const std::filesystem::path& workspace)
      : job_log_("STANDIN_JOB_LOG", (logs_.path() / "jobs.log").string()),
        engine_("LOOMARIS_SIDECAR", kStandinEngine) {
    app::SetupOptions setup;
    setup.resolve_workspace = [workspace] { return workspace; };
    state = app::setup_app(setup);
  }

  void start_threads() {
    state.sidecar->timings = {20ms, 100ms, 50ms, 100ms, 200ms, 50ms};
    app::BackgroundOptions background;
    background.worker.timings = {20ms, 50ms, 10'000ms};
    background.tick.timings = {1h, 1h};  // no update check against the real host
    app::start_background_threads(state, background);
  }
  bool stop_threads() { return app::stop_background_threads(state, 3s); }

  std::string status_of(int64_t job_id) {
    return state.core->with_lock([&](CoreState& s) { return ai::get_job(s.db, job_id)->status; });
  }
  // Waits up to 10 s until every job listed has its status: empty then,
  // else the statuses they had, in order.
  std::string wait_for_statuses(const std::vector<std::pair<int64_t, std::string_view>>& wanted) {
    auto reached = [&] {
      for (const auto& [id, status] : wanted) {
        if (status_of(id) != status) return false;
      }
      return true;
    };
    if (wait_for(reached, 10s)) return "";
    std::string seen;
    for (const auto& [id, status] : wanted) seen += status_of(id) + " ";
    return seen;
  }
  // Every job the engine was sent, in order.
  std::vector<Json> jobs_sent() const {
    std::ifstream log(logs_.path() / "jobs.log");
    std::vector<Json> sent;
    for (std::string line; std::getline(log, line);) sent.push_back(json::parse_strict(line));
    return sent;
  }

 private:
  TempDir logs_;
  EnvVar job_log_;
  EnvVar engine_;

 public:
  app::AppState state;
};

}  // namespace loomaris::testing
