// The lab's board of trends: spotted by hand (a title and a note) or brought
// in with a trend pack (rnd/trend_packs.hpp). A trend can be removed; its
// pack stays as it was imported.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::rnd {

struct Trend {
  int64_t id = 0;
  std::optional<int64_t> pack_id;
  std::string source;  // "spotted" or "pack"
  std::string title;
  std::optional<std::string> signal;
  std::optional<std::string> note;
  std::optional<int64_t> created_by_user_id;
  std::string created_at;
};

struct TrendTable {
  using Record = Trend;
  static constexpr std::string_view table = "rnd_trends";
  static constexpr auto fields = std::tuple{
      db::field("id", &Trend::id),
      db::field("pack_id", &Trend::pack_id),
      db::field("source", &Trend::source),
      db::field("title", &Trend::title),
      db::field("signal", &Trend::signal),
      db::field("note", &Trend::note),
      db::field("created_by_user_id", &Trend::created_by_user_id),
      db::field("created_at", &Trend::created_at),
  };
};

std::optional<Trend> get_trend(db::Connection& db, int64_t id);

// GET /rnd/trends — no guard — no refusals.
ApiReply handle_get_rnd_trends(CoreState& core);
// POST /rnd/trends — R&D edit — 400 body, title; 403 module, actor; 404 user.
ApiReply handle_post_rnd_trends(CoreState& core, const std::optional<Json>& body);
// DELETE /rnd/trends/{id} — R&D edit — 400 invalid id; 403 module, actor; 404 trend, user.
ApiReply handle_delete_rnd_trends(CoreState& core, std::string_view id_segment,
                                  const std::optional<Json>& body);

}  // namespace loomaris::rnd
