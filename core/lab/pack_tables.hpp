// The pack and version rows described once (db/record_table.hpp): their
// columns, row mappers and JSON objects. The size sets are checked as they are
// read (lab/stored_columns.hpp), naming the row by its id.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "db/record_table.hpp"
#include "lab/pack_records.hpp"

namespace loomaris::lab {

// The checking readers of the JSON columns (packs.cpp).
std::vector<std::string> read_pack_size_set(const db::Statement& row, int column);
std::vector<std::string> read_version_size_set(const db::Statement& row, int column);
// pack_json parsed; null when it does not parse.
Json read_pack_document(const db::Statement& row, int column);

// The pack's object of 17 keys.
struct TechPackTable {
  using R = TechPack;
  using Record = R;
  static constexpr std::string_view table = "tech_packs";
  static constexpr auto fields = std::tuple{
      db::field("id", &R::id),
      db::field("style_id", &R::style_id),
      db::field("chart_id", &R::chart_id),
      db::field("source", &R::source),
      db::field("status", &R::status),
      db::field("size_set_json", &R::size_set)
          .read_column_by(read_pack_size_set)
          .written_by(db::write_text_list)
          .as_key("size_set"),
      db::field("pack_json", &R::pack).read_column_by(read_pack_document).as_key("pack"),
      db::field("locked", &R::locked),
      db::field("updated_at", &R::updated_at),
      db::field("current_version_id", &R::current_version_id),
      db::field("draft_version_no", &R::draft_version_no),
      db::field("base_size", &R::base_size),
      db::field("measurement_unit", &R::measurement_unit),
      db::field("measurement_condition", &R::measurement_condition),
      db::field("compliance_mode", &R::compliance_mode),
      db::field("created_at", &R::created_at),
      db::field("design_job_id", &R::design_job_id),
  };
};

// The version's object of 19 keys; the snapshot document is not among them.
struct TechPackVersionTable {
  using R = TechPackVersion;
  using Record = R;
  static constexpr std::string_view table = "tech_pack_versions";
  static constexpr auto fields = std::tuple{
      db::field("id", &R::id),
      db::field("tech_pack_id", &R::tech_pack_id),
      db::field("version_no", &R::version_no),
      db::field("version_label", &R::version_label),
      db::field("lifecycle_status", &R::lifecycle_status),
      db::field("source", &R::source),
      db::field("chart_id", &R::chart_id),
      db::field("chart_version", &R::chart_version),
      db::field("chart_name", &R::chart_name),
      db::field("base_size", &R::base_size),
      db::field("size_set_json", &R::size_set)
          .read_column_by(read_version_size_set)
          .written_by(db::write_text_list)
          .as_key("size_set"),
      db::field("snapshot_hash", &R::snapshot_hash),
      db::field("change_summary", &R::change_summary),
      db::field("created_by_user_id", &R::created_by_user_id),
      db::field("created_at", &R::created_at),
      db::field("issued_at", &R::issued_at),
      db::field("locked_at", &R::locked_at),
      db::field("superseded_by_version_id", &R::superseded_by_version_id),
      db::field("pdf_asset_id", &R::pdf_asset_id),
  };
};

// A version as a pack's version list shows it: with whether it is the one the
// pack's pointer names and whether it is frozen.
struct FlaggedVersion : TechPackVersion {
  bool is_working = false;
  bool is_frozen = false;
};

struct FlaggedVersionTable {
  using Record = FlaggedVersion;
  static constexpr auto fields =
      std::tuple_cat(TechPackVersionTable::fields,
                     std::tuple{db::field("is_working", &FlaggedVersion::is_working).json_only(),
                                db::field("is_frozen", &FlaggedVersion::is_frozen).json_only()});
};

}  // namespace loomaris::lab
