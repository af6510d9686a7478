// The pack of record of a style and the versions of its content, as the
// loaders hand them out. A pack row carries what belongs to the pack as a
// whole; its content lives in versions: one working version that every edit
// changes and the frozen versions before it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"

namespace loomaris::lab {

// One row of tech_packs (its created_by_user_id is not carried).
struct TechPack {
  int64_t id = 0;
  int64_t style_id = 0;
  std::optional<int64_t> chart_id;
  std::string source;
  std::string status;
  // From size_set_json; a stored text that is no array of strings reads as empty.
  std::vector<std::string> size_set;
  // From pack_json; a stored text that does not parse reads as null.
  Json pack;
  bool locked = false;
  std::string updated_at;
  std::optional<int64_t> current_version_id;
  int64_t draft_version_no = 1;
  std::optional<std::string> base_size;
  std::string measurement_unit;
  std::optional<std::string> measurement_condition;
  std::optional<std::string> compliance_mode;
  std::string created_at;
  std::optional<int64_t> design_job_id;
};

// One row of tech_pack_versions, without its snapshot document.
struct TechPackVersion {
  int64_t id = 0;
  int64_t tech_pack_id = 0;
  int64_t version_no = 0;
  std::string version_label;
  std::string lifecycle_status;
  std::string source;
  std::optional<int64_t> chart_id;
  std::optional<int64_t> chart_version;
  std::optional<std::string> chart_name;
  std::optional<std::string> base_size;
  // From size_set_json; a stored text that is no array of strings reads as empty.
  std::vector<std::string> size_set;
  std::string snapshot_hash;
  std::string change_summary;
  std::optional<int64_t> created_by_user_id;
  std::string created_at;
  // NULL while the version is open; the freeze time once frozen.
  std::optional<std::string> issued_at;
  std::optional<std::string> locked_at;
  std::optional<int64_t> superseded_by_version_id;
  std::optional<int64_t> pdf_asset_id;
};

// A pack with the version every edit, view, freeze and export works on.
struct PackWithVersion {
  TechPack pack;
  TechPackVersion version;
};

}  // namespace loomaris::lab
