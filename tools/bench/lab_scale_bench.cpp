// The Lab as packs accumulate: the pack list, the pack view, a 40 x 8 POM save
// and a freeze through the router on workspaces of 10, 100, 1,000 and 5,000
// packs with their starter content, and the list's floor in the same run: one
// SQL query that reads the list's own columns with a join. Each reports the
// median of its requests (and its first, which fills what later ones reuse)
// and the process's peak memory so far (run one size
// per process for the peak of that size).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/open_workspace.hpp"
#include "api/router.hpp"
#include "json/reply_body.hpp"
#include "seed_packs.hpp"

using namespace loomaris;

namespace {

// 40 POMs of 8 sizes, graded from M; `shift` moves every value so each save
// changes the rows.
Json pom_section(double shift) {
  static const char* sizes[] = {"XS", "S", "M", "L", "XL", "XXL", "3XL", "4XL"};
  Json poms = Json::array();
  for (int p = 0; p < 40; ++p) {
    Json values = Json::object();
    for (int s = 0; s < 8; ++s) values[sizes[s]] = 30.0 + p + shift + 0.5 * (s - 2);
    poms.push_back({{"code", "P" + std::to_string(p)},
                    {"name", "Point " + std::to_string(p)},
                    {"base_size", "M"},
                    {"grade_value", 0.5},
                    {"values", values}});
  }
  return Json{{"poms", poms}};
}

struct Workspace {
  std::unique_ptr<SharedCore> core;
  std::vector<int64_t> packs;
};

// One workspace per size, made on first use and kept for the run.
Workspace& workspace_of(int64_t packs) {
  static std::map<int64_t, Workspace> made;
  auto it = made.find(packs);
  if (it != made.end()) return it->second;
  auto dir =
      std::filesystem::temp_directory_path() / ("loomaris-bench-lab-" + std::to_string(packs));
  std::filesystem::remove_all(dir);
  Workspace w{std::make_unique<SharedCore>(api::open_workspace(dir)), {}};
  w.packs = tools::seed_packs(*w.core, packs);
  // The last pack is made ready to freeze: its starter callouts name a
  // feature no operation or BOM line covers, and its starter POMs lack three
  // of the eight sizes (both blockers). It gets no callouts and the 40 x 8 POMs.
  const std::string last = "/api/v1/tech-packs/" + std::to_string(w.packs.back());
  api::route_api_request(*w.core, "PUT", last + "/callouts", Json{{"callouts", Json::array()}});
  api::route_api_request(*w.core, "PUT", last + "/poms", pom_section(0));
  return made.emplace(packs, std::move(w)).first->second;
}

double peak_rss_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Times each request (which answers what refused it, or nothing); the median
// and the peak memory become counters.
template <typename Request>
void run_timed(benchmark::State& state, Request&& request) {
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (auto refused = request()) {
      state.SkipWithError(refused->c_str());
      return;
    }
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  if (!ms.empty()) state.counters["first_ms"] = ms.front();
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0 : ms[ms.size() / 2];
  state.counters["peak_rss_mb"] = peak_rss_mb();
}

// The request's body written as the hosts send it; the body of a refusal.
std::optional<std::string> answered(SharedCore& core, const char* method, const std::string& path,
                                    const std::optional<Json>& body = std::nullopt) {
  ApiReply reply = api::route_api_request(core, method, "/api/v1" + path, body);
  std::string text = json::body_text(reply);
  benchmark::DoNotOptimize(text);
  if (reply.status < 300) return std::nullopt;
  return text;
}

// The four sizes, each timed on the wall clock.
void at_each_size(benchmark::internal::Benchmark* b) {
  b->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_LabPackList(benchmark::State& state) {
  Workspace& w = workspace_of(state.range(0));
  run_timed(state, [&] { return answered(*w.core, "GET", "/tech-packs"); });
}
BENCHMARK(BM_LabPackList)->Apply(at_each_size)->Iterations(5);

// The floor of the list: its own columns read through one join, in its order.
void BM_LabPackListQuery(benchmark::State& state) {
  Workspace& w = workspace_of(state.range(0));
  CoreState& core = w.core->with_lock([](CoreState& s) -> CoreState& { return s; });
  run_timed(state, [&] {
    auto st = core.db.cached(
        "SELECT p.id, p.style_id, s.code, s.name, s.season_id, p.source, p.status, p.locked, "
        "v.id, v.version_no, v.version_label, v.chart_name, p.updated_at FROM tech_packs p JOIN "
        "styles s ON s.id = p.style_id JOIN tech_pack_versions v ON v.id = p.current_version_id "
        "ORDER BY p.updated_at DESC, p.id DESC");
    size_t cells = 0;
    while (st.step()) {
      for (int c = 0; c < st.column_count(); ++c) {
        if (st.column_type(c) == db::ColumnType::Text) cells += st.get_text(c).size();
      }
    }
    benchmark::DoNotOptimize(cells);
    return std::optional<std::string>();
  });
}
BENCHMARK(BM_LabPackListQuery)->Arg(5000)->Iterations(20)->Unit(benchmark::kMillisecond);

// The view of a pack in the middle of the list.
void BM_LabPackView(benchmark::State& state) {
  Workspace& w = workspace_of(state.range(0));
  const std::string path = "/tech-packs/" + std::to_string(w.packs[w.packs.size() / 2]);
  run_timed(state, [&] { return answered(*w.core, "GET", path); });
}
BENCHMARK(BM_LabPackView)->Apply(at_each_size)->Iterations(50);

// The saves go to the first pack, the freezes to the last: neither sees the other.
void BM_LabPomSave(benchmark::State& state) {
  Workspace& w = workspace_of(state.range(0));
  const std::string path = "/tech-packs/" + std::to_string(w.packs.front()) + "/poms";
  const Json bodies[] = {pom_section(0), pom_section(0.25)};
  size_t turn = 0;
  run_timed(state, [&] { return answered(*w.core, "PUT", path, bodies[turn++ % 2]); });
}
BENCHMARK(BM_LabPomSave)->Apply(at_each_size)->Iterations(30);

void BM_LabFreeze(benchmark::State& state) {
  Workspace& w = workspace_of(state.range(0));
  const std::string path = "/tech-packs/" + std::to_string(w.packs.back()) + "/versions";
  const Json body = {{"change_summary", "Bench"}};
  run_timed(state, [&] { return answered(*w.core, "POST", path, body); });
}
BENCHMARK(BM_LabFreeze)->Apply(at_each_size)->Iterations(30);

}  // namespace
