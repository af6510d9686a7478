/*
 * Moves packs held as one JSON document into version 1 rows, with points of measure, a main fabric
 * line, details and a hashed snapshot. For each pack without a version, the document is first
 * reduced to sizes, points and fabric, then the version row is inserted, because its id is needed
 * by the child rows. The snapshot is assembled alongside those rows from the same values, and is
 * stored with its hash last. Packs that already have a version get no second one.
 */
#include "lab/legacy_pack_migration.hpp"

#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "base/digest.hpp"
#include "base/json_value.hpp"
#include "base/request_readers.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "lab/letter_code.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// One tech_packs row, copied out of the cursor so that it stays usable while the tables are being
// written.
struct LegacyPackRow {
  int64_t id = 0;
  int64_t style_id = 0;
  std::optional<int64_t> chart_id;
  std::string source;
  std::string status;
  std::string size_set_json;
  std::string pack_json;
};

// A point of measure before it is stored. Codes may still repeat while the list is being built;
// migrated_poms makes them unique before returning. `values` holds size label and measurement, at
// most one per label.
struct MigratedPom {
  std::string code;
  std::string name;
  std::string method;
  std::vector<std::pair<std::string, double>> values;
};

// `fabric` is never blank, as main_fabric_of returns nothing in that case; the other two stay
// empty when the document lacks them or holds another type.
struct MainFabric {
  std::string fabric;
  std::optional<std::string> composition;
  std::optional<double> gsm;
};

// A member of the document's top-level object, only when it has the wanted type.
const Json* member(const Json& object, const char* name) {
  // Callers test the type themselves. Null means there is no such key or no object to look in; a
  // key whose value is JSON null still gives a pointer, which migrated_poms relies on for `code`.
  if (!object.is_object()) return nullptr;
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

std::vector<std::string> strings_of(const Json& array) {
  return json::collect_strings(std::vector<Json>(array.begin(), array.end()));
}

// Pairs labels with numbers by position; a non-number leaves a gap. A label
// that repeats keeps its first value: a point of measure holds one value per size.
std::vector<std::pair<std::string, double>> zip_sizes_with_numbers(
    const std::vector<std::string>& sizes, const Json& array) {
  std::vector<std::pair<std::string, double>> pairs;
  std::set<std::string> seen;
  // The shorter side sets the length, so surplus labels get no value and surplus numbers are
  // dropped.
  size_t n = std::min(sizes.size(), array.size());
  for (size_t i = 0; i < n; ++i) {
    const Json& element = array[i];
    // Tested before the label is marked as seen, so a gap does not use the label up. Sizes S, M,
    // M, L with 20, null, 22, 24 give S 20, M 22, L 24.
    if (!element.is_number()) continue;
    if (!seen.insert(sizes[i]).second) continue;
    pairs.emplace_back(sizes[i], element.get<double>());
  }
  return pairs;
}

// The pack's own column wins when it yields at least one label; otherwise the document's `sizes`
// are used. An empty result is allowed, and then measurements given as arrays pair with nothing.
std::vector<std::string> size_list_of(const LegacyPackRow& row, const Json& doc) {
  Json set = json::parse_text(row.size_set_json);
  if (set.is_array()) {
    std::vector<std::string> labels = strings_of(set);
    if (!labels.empty()) return labels;
  }
  const Json* sizes = member(doc, "sizes");
  if (sizes && sizes->is_array()) return strings_of(*sizes);
  return {};
}

// Accepts three shapes, in this order: `values` as an object keyed by size, `values` as an array
// by position, then `vals` as an array. Object keys are taken as labels without a check against
// `sizes`. `vals` is read only when `values` is neither an object nor an array.
std::vector<std::pair<std::string, double>> pom_values(const Json& element,
                                                       const std::vector<std::string>& sizes) {
  const Json* values = member(element, "values");
  if (values && values->is_object()) {
    std::vector<std::pair<std::string, double>> pairs;
    for (auto it = values->begin(); it != values->end(); ++it) {
      if (it.value().is_number()) pairs.emplace_back(it.key(), it.value().get<double>());
    }
    return pairs;
  }
  if (values && values->is_array()) return zip_sizes_with_numbers(sizes, *values);
  const Json* vals = member(element, "vals");
  if (vals && vals->is_array()) return zip_sizes_with_numbers(sizes, *vals);
  return {};
}

std::string string_member_or_empty(const Json& object, const char* name) {
  const Json* value = member(object, name);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::vector<MigratedPom> migrated_poms(const Json& doc, const std::vector<std::string>& sizes) {
  std::vector<MigratedPom> poms;
  const Json* list = member(doc, "poms");
  if (list && list->is_array()) {
    int64_t position = 0;
    for (const Json& element : *list) {
      // Counted before anything is skipped, so a generated code follows the place in the source
      // list: if the second of three entries is skipped, the third still gets letter_code(3).
      ++position;
      if (!element.is_object()) continue;
      MigratedPom pom;
      pom.name = string_member_or_empty(element, "name");
      const Json* code = member(element, "code");
      // An entry is dropped only when it has neither a name nor a `code` key. A code that is not a
      // string keeps the entry, and the next line replaces it with a letter code.
      if (pom.name.empty() && code == nullptr) continue;
      pom.code = code && code->is_string() ? code->get<std::string>() : letter_code(position);
      pom.method = string_member_or_empty(element, "method");
      pom.values = pom_values(element, sizes);
      poms.push_back(std::move(pom));
    }
  }

  // A separate top-level `chest` array becomes a point of its own unless a point already bears
  // exactly that name, in any ASCII case. "Chest width" does not count as one, so both would be
  // kept.
  bool has_chest = false;
  for (const MigratedPom& pom : poms) {
    if (text::ascii_iequals(pom.name, "chest")) has_chest = true;
  }
  const Json* chest = member(doc, "chest");
  if (!has_chest && chest && chest->is_array()) {
    auto pairs = zip_sizes_with_numbers(sizes, *chest);
    if (!pairs.empty()) {
      MigratedPom pom;
      // This code may clash with one already in the list; the pass below resolves that, so the
      // chest row has to be added before it.
      pom.code = letter_code(static_cast<int64_t>(poms.size()) + 1);
      pom.name = "Chest";
      pom.values = std::move(pairs);
      poms.push_back(std::move(pom));
    }
  }

  // Codes are unique within a version: a repeated code takes the first free letter code.
  std::set<std::string> codes;
  // The first holder keeps its code. Only codes already passed count as taken, so a later row may
  // be moved in turn: with X, X, letter_code(1), the second becomes letter_code(1) and the third
  // letter_code(2).
  for (MigratedPom& pom : poms) {
    if (codes.count(pom.code)) {
      for (int64_t n = 1;; ++n) {
        std::string candidate = letter_code(n);
        if (!codes.count(candidate)) {
          pom.code = std::move(candidate);
          break;
        }
      }
    }
    codes.insert(pom.code);
  }
  return poms;
}

// Without a fabric name there is no main fabric, so a composition or weight standing alone makes
// no BOM line and survives only in the copied document.
std::optional<MainFabric> main_fabric_of(const Json& doc) {
  const Json* fabric = member(doc, "fabric");
  if (!fabric || !fabric->is_string() || text::is_blank(fabric->get_ref<const std::string&>())) {
    return std::nullopt;
  }
  MainFabric main{fabric->get<std::string>(), std::nullopt, std::nullopt};
  const Json* composition = member(doc, "composition");
  if (composition && composition->is_string()) main.composition = composition->get<std::string>();
  const Json* gsm = member(doc, "gsm");
  if (gsm && gsm->is_number()) main.gsm = gsm->get<double>();
  return main;
}

// The three helpers write an absent value as JSON null, so its key stays in the snapshot instead
// of vanishing.
Json opt_text(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json();
}
Json opt_int(const std::optional<int64_t>& value) {
  return value ? Json(*value) : Json();
}
Json opt_real(const std::optional<double>& value) {
  return value ? Json(*value) : Json();
}

// Reads every pack before the first write, so no cursor is open on tech_packs while its rows are
// updated.
std::vector<LegacyPackRow> read_packs(db::Connection& db) {
  std::vector<LegacyPackRow> packs;
  db::Statement st = db.cached(
      "SELECT id, style_id, chart_id, source, status, size_set_json, pack_json FROM tech_packs "
      "ORDER BY id");
  while (st.step()) {
    LegacyPackRow row;
    row.id = st.get_int64(0);
    row.style_id = st.get_int64(1);
    row.chart_id = st.get_opt_int64(2);
    row.source = st.get_text(3);
    row.status = st.get_text(4);
    row.size_set_json = st.get_text(5);
    row.pack_json = st.get_text(6);
    packs.push_back(std::move(row));
  }
  return packs;
}

// The first version of the pack by id, when it has one already.
std::optional<int64_t> existing_version(db::Connection& db, int64_t pack_id) {
  db::Statement st =
      db.cached("SELECT id FROM tech_pack_versions WHERE tech_pack_id = ?1 ORDER BY id LIMIT 1");
  st.bind(1, pack_id);
  if (!st.step()) return std::nullopt;
  return st.get_int64(0);
}

void point_pack_at(db::Connection& db, int64_t pack_id, int64_t version_id) {
  db.execute("UPDATE tech_packs SET current_version_id = ?1 WHERE id = ?2", version_id, pack_id);
}

// A style row that is gone gives JSON null rather than an error, so the pack can still be moved.
Json style_object(db::Connection& db, int64_t style_id) {
  db::Statement st = db.cached(
      "SELECT code, name, season_id, category_id, target_price, moq_per_colour, lead_days "
      "FROM styles WHERE id = ?1");
  st.bind(1, style_id);
  if (!st.step()) return Json();
  Json style = Json::object();
  style["code"] = st.get_text(0);
  style["name"] = st.get_text(1);
  style["season_id"] = st.get_int64(2);
  style["category_id"] = opt_int(st.get_opt_int64(3));
  style["target_price"] = opt_real(st.get_opt_double(4));
  style["moq_per_colour"] = opt_int(st.get_opt_int64(5));
  style["lead_days"] = opt_int(st.get_opt_int64(6));
  style["id"] = style_id;
  return style;
}

// Works through one pack in a fixed order: reduce the document, insert the version, insert its
// children while collecting their snapshot entries, write the sealed text, then point the pack and
// its revisions at the version.
void migrate_pack(db::Connection& db, const LegacyPackRow& row) {
  Json doc = json::parse_text(row.pack_json);
  std::vector<std::string> sizes = size_list_of(row, doc);
  // The middle label, or the upper of the two middle ones: S, M, L gives M (3 / 2 = 1) and S, M,
  // L, XL gives L (4 / 2 = 2). The empty case is split off because there is no element to index.
  std::string base_size = sizes.empty() ? std::string() : sizes[sizes.size() / 2];
  std::vector<MigratedPom> poms = migrated_poms(doc, sizes);
  std::optional<MainFabric> fabric = main_fabric_of(doc);

  std::optional<std::string> care_text;
  const Json* wash = member(doc, "wash");
  if (wash && wash->is_string() && !text::is_blank(wash->get_ref<const std::string&>())) {
    care_text = wash->get<std::string>();
  }
  const Json* ratio = member(doc, "ratio");
  std::optional<std::string> ratio_text;
  if (ratio && ratio->is_object()) ratio_text = json::to_compact(*ratio);

  std::optional<std::string> chart_name;
  std::optional<int64_t> chart_version;
  // The version row references its chart, so a chart row that is gone (removed
  // while foreign keys were not enforced) would fail the move at every start:
  // such a version keeps the chart's id in its snapshot only.
  std::optional<int64_t> version_chart_id;
  if (row.chart_id) {
    db::Statement chart = db.cached("SELECT name, version FROM size_charts WHERE id = ?1");
    chart.bind(1, *row.chart_id);
    if (chart.step()) {
      // Set only once the chart row is found; the snapshot further down uses row.chart_id instead
      // and so keeps the id either way.
      version_chart_id = row.chart_id;
      chart_name = chart.get_opt_text(0);
      chart_version = chart.get_opt_int64(1);
    }
  }
  Json style = style_object(db, row.style_id);

  Json size_set(sizes);
  // The snapshot and hash columns get '{}' and '' for now and are filled by the update below.
  // Status and source are carried over unchanged.
  db.execute(
      "INSERT INTO tech_pack_versions (tech_pack_id, version_no, version_label, lifecycle_status, "
      "source, chart_id, chart_version, chart_name, size_set_json, snapshot_json, snapshot_hash, "
      "change_summary) VALUES (?1, 1, 'v1', ?2, ?3, ?4, ?5, ?6, ?7, '{}', '', "
      "'Migrated from the Phase 0 pack record')",
      row.id, row.status, row.source, version_chart_id, chart_version, chart_name,
      json::to_compact(size_set));
  int64_t version_id = db.last_insert_rowid();

  Json snapshot_poms = Json::array();
  int64_t sort_order = 0;
  for (const MigratedPom& pom : poms) {
    db.execute(
        "INSERT INTO tech_pack_poms (version_id, code, name, method, unit, base_size, graded, "
        "sort_order) VALUES (?1, ?2, ?3, ?4, 'in', ?5, 1, ?6)",
        version_id, pom.code, pom.name, pom.method, base_size, sort_order++);
    // Read before the values are inserted, since each of those inserts moves the last row id.
    int64_t pom_id = db.last_insert_rowid();
    Json values = Json::object();
    for (const auto& [label, value] : pom.values) {
      db.execute("INSERT INTO tech_pack_pom_values (pom_id, size_label, value) VALUES (?1, ?2, ?3)",
                 pom_id, label, value);
      values[label] = value;
    }
    snapshot_poms.push_back(Json{{"base_size", base_size},
                                 {"code", pom.code},
                                 {"method", pom.method},
                                 {"name", pom.name},
                                 {"unit", "in"},
                                 {"values", std::move(values)}});
  }

  Json bom = Json::array();
  if (fabric) {
    // The composition goes in twice: as the specification, where an absent one becomes empty text,
    // and as the composition, where it stays null.
    db.execute(
        "INSERT INTO tech_pack_bom_lines (version_id, line_code, group_name, component, "
        "specification, composition, gsm, placement, unit, sort_order) VALUES (?1, 'F-01', "
        "'main fabric', ?2, ?3, ?4, ?5, '', '', 0)",
        version_id, fabric->fabric, fabric->composition.value_or(std::string()),
        fabric->composition, fabric->gsm);
    bom.push_back(Json{{"component", fabric->fabric},
                       {"composition", opt_text(fabric->composition)},
                       {"group", "main fabric"},
                       {"gsm", opt_real(fabric->gsm)},
                       {"line_code", "F-01"}});
  }
  // The details row exists only when there is something to put in it. With wash text alone the
  // ratio is stored as "{}", which matches the empty object in the snapshot.
  if (care_text || ratio_text) {
    db.execute(
        "INSERT INTO tech_pack_version_details (version_id, care_text_en, production_ratio_json) "
        "VALUES (?1, ?2, ?3)",
        version_id, care_text, ratio_text.value_or(std::string("{}")));
  }

  Json chart;
  if (row.chart_id) {
    chart = Json{
        {"id", *row.chart_id}, {"name", opt_text(chart_name)}, {"version", opt_int(chart_version)}};
  }
  // Sections the old document has no data for are written as empty lists or null instead of being
  // left out: read_frozen_callouts and read_frozen_artwork throw on a missing list but accept an
  // empty one.
  Json snapshot = Json::object();
  snapshot["approvals"] = Json::array();
  snapshot["artwork"] = Json::array();
  snapshot["base_size"] = nullptr;
  snapshot["bom"] = std::move(bom);
  snapshot["callouts"] = Json::array();
  snapshot["chart"] = std::move(chart);
  snapshot["colourways"] = Json::array();
  snapshot["compliance_mode"] = nullptr;
  snapshot["construction"] = Json::array();
  snapshot["details"] =
      Json{{"care_text_en", opt_text(care_text)},
           {"production_ratio", ratio && ratio->is_object() ? *ratio : Json::object()}};
  snapshot["format"] = "loomaris-tech-pack";
  snapshot["lab_tests"] = Json::array();
  // Keeps the whole parsed document, so entries that the reduction above skipped, such as a
  // measurement that is not a number, can still be looked up.
  snapshot["legacy_pack"] = doc;
  snapshot["lifecycle_status"] = row.status;
  snapshot["measurement_condition"] = nullptr;
  snapshot["measurement_unit"] = "in";
  snapshot["poms"] = std::move(snapshot_poms);
  snapshot["provenance"] = "legacy_pack_json";
  snapshot["qc_checkpoints"] = Json::array();
  snapshot["schedule"] = Json::array();
  snapshot["size_set"] = std::move(size_set);
  snapshot["source"] = row.source;
  snapshot["style"] = std::move(style);
  snapshot["version_label"] = "v1";
  snapshot["version_no"] = 1;

  // The hash is taken over the very string that is stored. Serialising a second time, or changing
  // the snapshot between the two, could leave a hash that does not match the text.
  std::string snapshot_text = json::to_compact(snapshot);
  db.execute("UPDATE tech_pack_versions SET snapshot_json = ?1, snapshot_hash = ?2 WHERE id = ?3",
             snapshot_text, sha256_hex(snapshot_text), version_id);
  point_pack_at(db, row.id, version_id);

  // Collected first, in a scope that ends the statement, because the updates below set the very
  // column this query filters on.
  std::vector<std::pair<int64_t, std::string>> revisions;
  {
    db::Statement st = db.cached(
        "SELECT id, note FROM tech_pack_revisions WHERE tech_pack_id = ?1 AND version_id IS NULL "
        "ORDER BY id");
    st.bind(1, row.id);
    while (st.step()) revisions.emplace_back(st.get_int64(0), st.get_text(1));
  }
  for (const auto& [revision_id, note] : revisions) {
    db.execute("UPDATE tech_pack_revisions SET version_id = ?1, event_type = ?2 WHERE id = ?3",
               version_id, revision_event_for_note(note), revision_id);
  }
}

}  // namespace

// Sorts an old revision by its note text. The first three need the exact wording and case; any
// other text, an empty one included, becomes a plain note.
std::string revision_event_for_note(std::string_view note) {
  if (note == "Pack created") return "created";
  if (note == "Pack locked") return "locked";
  if (note == "Pack unlocked") return "unlocked";
  // A prefix test, 14 being the length of "Status changed", so whatever follows it is accepted. A
  // shorter note is compared whole, as substr stops at the end.
  if (note.substr(0, 14) == "Status changed") return "status_changed";
  return "note";
}

void migrate_legacy_tech_packs(db::Connection& db) {
  std::vector<LegacyPackRow> packs = read_packs(db);
  for (const LegacyPackRow& row : packs) {
    if (std::optional<int64_t> version_id = existing_version(db, row.id)) {
      point_pack_at(db, row.id, *version_id);
      continue;
    }
    migrate_pack(db, row);
  }
}

}  // namespace loomaris::lab
