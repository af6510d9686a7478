// loomaris-bench: the canonical writer against nlohmann's dump(), the strict
// reader against nlohmann's parse(), a read route against its raw query, and
// the technical-pack PDF export through its route against a headless
// Chromium printing the same pack as HTML.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "api/open_workspace.hpp"
#include "api/router.hpp"
#include "core_state_of.hpp"
#include "json/canonical_writer.hpp"
#include "json/reply_body.hpp"
#include "json/strict_reader.hpp"
#include "query_floor.hpp"
#include "tech_pack_html.hpp"
#include "timed_process.hpp"

using namespace loomaris;

namespace {

// About 1 MB shaped like a tech pack snapshot: nested objects, many doubles and texts.
const Json& tech_pack_document() {
  static const Json doc = [] {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> measure(0.5, 80.0);
    Json d = Json::object();
    d["style"] = {
        {"code", "LM-SS25-014"}, {"name", "Relaxed linen panjabi"}, {"target_price", 2450.0}};
    Json poms = Json::array();
    const char* sizes[] = {"XS", "S", "M", "L", "XL", "XXL"};
    for (int p = 0; p < 900; ++p) {
      Json values = Json::object();
      Json display = Json::object();
      for (const char* s : sizes) {
        values[s] = measure(rng);
        display[s] = "12 1/2";
      }
      poms.push_back({{"id", p + 1},
                      {"code", "P" + std::to_string(p)},
                      {"name", "Chest width — 1\" below armhole"},
                      {"method", "Measure straight across, garment laid flat"},
                      {"tolerance_value", 0.25},
                      {"grade_value", measure(rng) / 10},
                      {"graded", true},
                      {"sort_order", p},
                      {"values", values},
                      {"display_values", display},
                      {"diagram_x", measure(rng)},
                      {"diagram_y", nullptr}});
    }
    d["poms"] = poms;
    Json bom = Json::array();
    for (int b = 0; b < 400; ++b) {
      bom.push_back({{"id", b + 1},
                     {"line_code", "F-" + std::to_string(b)},
                     {"group_name", "main fabric"},
                     {"component", "Linen plain weave ৳ ◆"},
                     {"composition", "100% linen"},
                     {"gsm", 160.0},
                     {"consumption_per_pc", measure(rng) / 30},
                     {"wastage_pct", 5.0},
                     {"unit_cost_minor", 25000},
                     {"approval_status", "pending"}});
    }
    d["bom"] = bom;
    return d;
  }();
  return doc;
}

void BM_CanonicalWriter(benchmark::State& state) {
  const Json& doc = tech_pack_document();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string text = json::to_compact(doc);
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CanonicalWriter);

void BM_NlohmannDump(benchmark::State& state) {
  const Json& doc = tech_pack_document();
  for (auto _ : state) {
    std::string text = doc.dump();
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_NlohmannDump);

void BM_StrictReader(benchmark::State& state) {
  const std::string text = json::to_compact(tech_pack_document());
  for (auto _ : state) {
    Json v = json::parse_strict(text);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_StrictReader);

void BM_NlohmannParse(benchmark::State& state) {
  const std::string text = json::to_compact(tech_pack_document());
  for (auto _ : state) {
    Json v = Json::parse(text);
    benchmark::DoNotOptimize(v);
  }
}
BENCHMARK(BM_NlohmannParse);

// The benchmarks run on one thread: they step the state between requests
// without holding the lock.

// A workspace with a few seasons, shared by the route benchmarks.
SharedCore& bench_workspace() {
  static SharedCore core = [] {
    auto dir = std::filesystem::temp_directory_path() / "loomaris-bench-workspace";
    std::filesystem::remove_all(dir);
    SharedCore c(api::open_workspace(dir));
    for (int i = 0; i < 20; ++i) {
      Json body = {{"name", "Season " + std::to_string(i)}, {"kind", "main"}};
      api::route_api_request(c, "POST", "/api/v1/seasons", body);
    }
    return c;
  }();
  return core;
}

void BM_RouteGetSeasons(benchmark::State& state) {
  SharedCore& core = bench_workspace();
  for (auto _ : state) {
    ApiReply reply = api::route_api_request(core, "GET", "/api/v1/seasons", std::nullopt);
    if (reply.status != 200) {
      state.SkipWithError("GET /seasons is not answered in this build");
      break;
    }
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_RouteGetSeasons);

void BM_RawSeasonsQuery(benchmark::State& state) {
  CoreState& core = state_of(bench_workspace());
  if (!core.db.table_exists("seasons")) {
    state.SkipWithError("no seasons table in this build");
    return;
  }
  for (auto _ : state) {
    auto st = core.db.cached("SELECT * FROM seasons ORDER BY id");
    benchmark::DoNotOptimize(benchtools::read_every_cell(st));
  }
}
BENCHMARK(BM_RawSeasonsQuery);

// A season of 10,000 styles: the list route, its body written as the hosts
// send it, against stepping through the same rows and reading every column.
SharedCore& styles_workspace() {
  static SharedCore core = [] {
    auto dir = std::filesystem::temp_directory_path() / "loomaris-bench-styles";
    std::filesystem::remove_all(dir);
    CoreState c = api::open_workspace(dir);
    c.db.execute("INSERT INTO seasons (name, kind) VALUES ('Bench', 'main')");
    db::Transaction tx(c.db);
    for (int i = 0; i < 10000; ++i) {
      c.db.execute(
          "INSERT INTO styles (season_id, code, name, target_price, moq_per_colour, lead_days) "
          "VALUES (1, ?1, ?2, ?3, ?4, 45)",
          "ST-" + std::to_string(i), "Relaxed linen panjabi no. " + std::to_string(i), 1200.5 + i,
          int64_t{300});
    }
    tx.commit();
    return SharedCore(std::move(c));
  }();
  return core;
}

void BM_RouteGetStyles10k(benchmark::State& state) {
  SharedCore& core = styles_workspace();
  for (auto _ : state) {
    ApiReply reply = api::route_api_request(core, "GET", "/api/v1/styles?season=1", std::nullopt);
    std::string bytes = json::body_text(reply);
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_RouteGetStyles10k)->Unit(benchmark::kMillisecond);

void BM_RawStylesQuery10k(benchmark::State& state) {
  CoreState& core = state_of(styles_workspace());
  for (auto _ : state) {
    auto st = core.db.cached(
        "SELECT id, season_id, code, name, category_id, target_price, moq_per_colour, "
        "lead_days, status, created_at FROM styles WHERE season_id = ?1 ORDER BY id");
    st.bind(1, int64_t{1});
    size_t cells = 0;
    while (st.step()) {
      cells += static_cast<size_t>(st.get_int64(0) + st.get_int64(1));
      cells += st.get_text(2).size() + st.get_text(3).size();
      cells += st.get_opt_int64(4).value_or(0);
      cells += static_cast<size_t>(st.get_opt_double(5).value_or(0));
      cells += st.get_opt_int64(6).value_or(0) + st.get_opt_int64(7).value_or(0);
      cells += st.get_text(8).size() + st.get_text(9).size();
    }
    benchmark::DoNotOptimize(cells);
  }
}
BENCHMARK(BM_RawStylesQuery10k)->Unit(benchmark::kMillisecond);

// The router's own share: prefix, gate and every area's matcher, then 404.
void BM_RouterUnknownRoute(benchmark::State& state) {
  SharedCore& core = bench_workspace();
  for (auto _ : state) {
    ApiReply reply = api::route_api_request(core, "GET", "/api/v1/zzz/1/x", std::nullopt);
    benchmark::DoNotOptimize(reply);
  }
}
BENCHMARK(BM_RouterUnknownRoute);

std::string source_file(const std::string& relative) {
  std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "../.." / relative,
                   std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + relative);
  return out.str();
}

// The starter t-shirt pack of the export suite, frozen once; its pictures
// are the JPEG photo of the PDF suite.
struct TshirtPack {
  SharedCore core;
  int64_t version = 0;
};

TshirtPack& tshirt_pack() {
  static TshirtPack pack = [] {
    auto dir = std::filesystem::temp_directory_path() / "loomaris-bench-tshirt";
    std::filesystem::remove_all(dir);
    SharedCore c(api::open_workspace(dir));
    CoreState& state = state_of(c);
    state.db.exec(source_file("tests/fixtures/exports/tshirt_pack.sql"));
    const std::string photo = source_file("tests/fixtures/pdf/photo_rgb.jpg");
    for (const char* file : {"generations/tee-render.jpg", "board/tee-back.png"}) {
      std::filesystem::create_directories((dir / file).parent_path());
      std::ofstream(dir / file, std::ios::binary) << photo;
    }
    ApiReply frozen =
        api::route_api_request(c, "POST", "/api/v1/tech-packs/1/versions", Json::object());
    if (frozen.status != 201) throw std::runtime_error("the t-shirt pack does not freeze");
    int64_t version = state.db.query_int64(
        "SELECT id FROM tech_pack_versions WHERE issued_at IS NOT NULL ORDER BY id LIMIT 1");
    return TshirtPack{std::move(c), version};
  }();
  return pack;
}

// The whole export as the interface asks for it: the route, the seal and
// readiness checks, the images, the drawing, the file, its rows.
void BM_TechPackExportRoute(benchmark::State& state) {
  TshirtPack& pack = tshirt_pack();
  const Json body = {{"commercial", true}, {"version_id", pack.version}};
  for (auto _ : state) {
    ApiReply reply =
        api::route_api_request(pack.core, "POST", "/api/v1/tech-packs/1/exports/pdf", body);
    if (reply.status != 201) {
      state.SkipWithError("the export failed");
      break;
    }
    // A workspace keeps a few exports, not thousands: each file goes again
    // outside the timing (its rows stay).
    state.PauseTiming();
    std::filesystem::remove(
        reply.body_text.empty()
            ? reply.body["export"]["path"].get<std::string>()
            : json::parse_strict(reply.body_text)["export"]["path"].get<std::string>());
    state.ResumeTiming();
  }
}
BENCHMARK(BM_TechPackExportRoute)->Unit(benchmark::kMillisecond)->UseRealTime();

// The PDF writer benchmark's baseline on the same pack: the frozen snapshot's
// sections written as HTML with the same pictures and printed by a headless
// Chromium, a whole process per print. Skipped without LOOMARIS_CHROMIUM or
// /usr/bin/chromium.
void BM_ChromiumTechPackPrint(benchmark::State& state) {
  const char* given = std::getenv("LOOMARIS_CHROMIUM");
  const std::string chromium = given ? given : "/usr/bin/chromium";
  if (!std::filesystem::exists(chromium)) {
    state.SkipWithError("no chromium");
    return;
  }
  TshirtPack& pack = tshirt_pack();
  CoreState& core = state_of(pack.core);
  auto work = std::filesystem::temp_directory_path() / "loomaris-bench-tshirt-html";
  std::filesystem::remove_all(work);
  const Json snapshot = json::parse_strict(*core.db.query_opt_text(
      "SELECT snapshot_json FROM tech_pack_versions WHERE id = ?1", pack.version));
  benchtools::write_tech_pack_html(snapshot, *core.workspace_dir, work / "html");
  int run = 0;
  for (auto _ : state) {
    auto profile = work / ("profile-" + std::to_string(run++));
    benchtools::run_process(benchtools::chromium_print_argv(
        chromium, profile, work / "chromium.pdf", work / "html" / "index.html"));
    state.PauseTiming();
    std::filesystem::remove_all(profile);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ChromiumTechPackPrint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
