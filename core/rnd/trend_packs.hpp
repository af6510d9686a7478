// Trend packs: JSON files with a label, an optional period and a list of
// trends (a title, an optional signal and note each), imported once. Two files
// with the same content — whatever their layout, key order, keys not read or
// file name — are one pack: the pack is known by the SHA-256 of a canonical
// text of what is read from the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::rnd {

struct TrendPack {
  int64_t id = 0;
  std::string label;
  std::optional<std::string> period_label;
  std::optional<std::string> source_file;
  std::string content_hash;
  int64_t trend_count = 0;
  std::optional<int64_t> imported_by_user_id;
  std::string created_at;
};

struct TrendPackTable {
  using Record = TrendPack;
  static constexpr std::string_view table = "rnd_trend_packs";
  static constexpr auto fields = std::tuple{
      db::field("id", &TrendPack::id),
      db::field("label", &TrendPack::label),
      db::field("period_label", &TrendPack::period_label),
      db::field("source_file", &TrendPack::source_file),
      db::field("content_hash", &TrendPack::content_hash),
      db::field("trend_count", &TrendPack::trend_count),
      db::field("imported_by_user_id", &TrendPack::imported_by_user_id),
      db::field("created_at", &TrendPack::created_at),
  };
};

// One trend of a pack file; blank signals and notes are none. Texts are kept
// exactly as the file has them.
struct PackTrend {
  std::string title;
  std::optional<std::string> signal;
  std::optional<std::string> note;
};

struct TrendPackFile {
  std::string label;
  std::optional<std::string> period;
  std::vector<PackTrend> trends;
};

// The file read from the request's `pack` member, refused (validation) at the
// first part that is missing or of the wrong kind.
TrendPackFile read_trend_pack_file(const Json& pack);

// {"pack", "period", "trends": [{"note", "signal", "title"}]}, compact, no
// white space outside strings: the bytes the content hash is taken of.
std::string trend_pack_canonical_text(const TrendPackFile& file);
// Its SHA-256, 64 lowercase hexadecimal digits.
std::string trend_pack_content_hash(const TrendPackFile& file);

std::optional<TrendPack> get_trend_pack(db::Connection& db, int64_t id);

// GET /rnd/trend-packs — no guard — no refusals.
ApiReply handle_get_rnd_trend_packs(CoreState& core);
// POST /rnd/trend-packs/import — R&D edit — 400 body, pack missing, the pack file;
// 403 module, actor; 404 user.
ApiReply handle_post_rnd_trend_packs_import(CoreState& core, const std::optional<Json>& body);

}  // namespace loomaris::rnd
