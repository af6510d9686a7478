// The approvals inbox's marketing copies over a busy year (1,000 campaigns, a
// copy on each of the five channels: 5,000 copies, 4,000 of them drafts with
// words) through the typed list the inbox reads, and that list written as the
// inbox's reply member, against their floor in the same run: one SQL query
// stepping through the same rows and reading every column.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "api/open_workspace.hpp"
#include "json/stream_writer.hpp"
#include "marketing/inbox_copies.hpp"

using namespace loomaris;

namespace {

constexpr int kCampaigns = 1000;
constexpr int kChannels = 5;  // the built-in ones

// Every fifth copy is approved, the rest drafts with words.
CoreState& marketing_workspace() {
  static CoreState core = [] {
    auto dir = std::filesystem::temp_directory_path() / "loomaris-bench-marketing";
    std::filesystem::remove_all(dir);
    CoreState c = api::open_workspace(dir);
    db::Transaction tx(c.db);
    c.db.exec("INSERT INTO seasons (id, name, showroom_date) VALUES (1, 'Eid 2027', '2027-03-10')");
    for (int i = 0; i < kCampaigns; ++i) {
      c.db.execute(
          "INSERT INTO styles (season_id, code, name, target_price) VALUES (1, ?1, ?2, 1250)",
          "PJ-" + std::to_string(10000 + i), "Relaxed linen panjabi " + std::to_string(i));
      const int64_t style = c.db.last_insert_rowid();
      c.db.execute("INSERT INTO marketing_campaigns (season_id, style_id, name) VALUES (1, ?1, ?2)",
                   style, "Eid launch " + std::to_string(i));
      const int64_t campaign = c.db.last_insert_rowid();
      for (int channel = 1; channel <= kChannels; ++channel) {
        c.db.execute(
            "INSERT INTO marketing_copies (campaign_id, channel_id, text, status, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, datetime('2027-01-01', ?5))",
            campaign, channel,
            "Eid Mubarak — the relaxed linen panjabi " + std::to_string(i) +
                " is in the showroom from 10 Mar. ৳1,250, sizes S–XXL, cash on delivery.",
            channel == 5 ? "approved" : "draft",
            "+" + std::to_string(i * kChannels + channel) + " minutes");
      }
    }
    tx.commit();
    return c;
  }();
  return core;
}

// The typed list the inbox reads: the same rows as the floor, as records.
void BM_InboxCopies5k(benchmark::State& state) {
  CoreState& core = marketing_workspace();
  size_t entries = 0;
  for (auto _ : state) {
    const auto copies = marketing::list_inbox_copies(core.db);
    entries = copies.size();
    benchmark::DoNotOptimize(copies);
  }
  state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_InboxCopies5k)->Unit(benchmark::kMillisecond);

// The same list written as the inbox reply's `marketing_copies` member.
void BM_InboxCopiesBody5k(benchmark::State& state) {
  CoreState& core = marketing_workspace();
  size_t bytes = 0;
  for (auto _ : state) {
    json::StreamWriter out;
    out.begin_object();
    out.key("marketing_copies").begin_array();
    for (const auto& entry : marketing::list_inbox_copies(core.db)) {
      marketing::write_inbox_copy(out, entry);
    }
    out.end_array();
    out.end_object();
    std::string body = out.take();
    bytes = body.size();
    benchmark::DoNotOptimize(body);
  }
  state.counters["body_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_InboxCopiesBody5k)->Unit(benchmark::kMillisecond);

void BM_RawInboxCopiesQuery5k(benchmark::State& state) {
  CoreState& core = marketing_workspace();
  for (auto _ : state) {
    auto st = core.db.cached(
        "SELECT c.id, c.campaign_id, c.text, c.created_at, c.updated_at, ch.key, ch.name, "
        "mc.name, s.name, s.code FROM marketing_copies c JOIN marketing_channels ch ON ch.id = "
        "c.channel_id JOIN marketing_campaigns mc ON mc.id = c.campaign_id JOIN styles s ON s.id "
        "= mc.style_id WHERE c.status = 'draft' AND trim(c.text) <> '' AND c.posted_at IS NULL "
        "ORDER BY c.updated_at, c.id");
    size_t cells = 0;
    while (st.step()) {
      cells += static_cast<size_t>(st.get_int64(0) + st.get_int64(1));
      for (int column = 2; column < 10; ++column) cells += st.get_text(column).size();
    }
    benchmark::DoNotOptimize(cells);
  }
}
BENCHMARK(BM_RawInboxCopiesQuery5k)->Unit(benchmark::kMillisecond);

}  // namespace
