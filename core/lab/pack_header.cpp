/*
 * Applies a partial edit to a pack's header columns. The handler collects the members that the
 * body names into a HeaderEdit, refusing bad values on the way, and only then opens a transaction
 * that writes one column per collected member. Absent members leave their columns alone, so a
 * client may send just what it changes. The reply is the row read back after the commit.
 */
#include "lab/pack_header.hpp"

#include <string>

#include "base/request_readers.hpp"
#include "json/canonical_writer.hpp"
#include "json/stream_writer.hpp"
#include "lab/packs.hpp"
#include "lab/row_json.hpp"
#include "people/guards.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// A member that is present: the value its column gets (none for NULL).
template <typename T>
using Column = std::optional<std::optional<T>>;

// Two layers of optional keep "not sent" apart from "clear it": a body without base_size leaves
// the outer one empty and the column untouched, "base_size": null fills the outer with an empty
// inner and writes NULL, and "base_size": "M" writes M.
struct HeaderEdit {
  Column<int64_t> chart_id;
  Column<std::string> size_set_json;
  Column<std::string> pack_json;
  Column<std::string> base_size;
  Column<std::string> measurement_condition;
  Column<std::string> compliance_mode;
};

// Tells absence from null: a member that is present with the value null still gives a pointer. The
// pointer refers into the body, which must outlive it.
const Json* member(const Json& object, std::string_view name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

// Any value that is not a string clears the column, so a base size sent as the number 38 is stored
// as NULL and not as "38".
std::optional<std::string> text_or_null(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

// Unlike the text members, the size set cannot be cleared with null, which is no array and is
// refused; an empty array stores an empty list.
std::string size_set_text(const Json& value) {
  if (!value.is_array()) throw validation_refusal("field 'size_set' must be an array of strings");
  std::vector<std::string> labels;
  for (const auto& label : value) {
    if (!label.is_string()) {
      throw validation_refusal("field 'size_set' must be an array of strings");
    }
    labels.push_back(label.get<std::string>());
  }
  return size_set_to_json(labels);
}

// The word "none" is a mode of its own and is stored as text, whereas null or another non-string
// stores NULL. The match is exact, so "Export" is refused.
std::optional<std::string> compliance_mode(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  std::string mode = value.get<std::string>();
  if (mode != "export" && mode != "local" && mode != "none") {
    throw CoreError::validation("compliance_mode must be one of export, local, none, got " +
                                text::quote_value(mode));
  }
  return mode;
}

template <typename T>
void write_column(db::Connection& db, const char* sql, const Column<T>& column, int64_t pack_id) {
  // The test is on the outer optional; what gets bound is the inner one, either its value or NULL.
  if (column) db.execute(sql, *column, pack_id);
}

}  // namespace

ApiReply handle_put_tech_packs(CoreState& core, std::string_view id_segment,
                               const std::optional<Json>& body) {
  auto& db = core.db;
  int64_t pack_id = parse_path_id(id_segment);
  people::check_tech_pack_edit(db, body);
  const Json& object = require_body_object(body);
  HeaderEdit edit;
  // Checked before the pack is loaded, so a bad size set is reported even for a missing or locked
  // pack, while a bad compliance mode is reported only after those two.
  if (const Json* v = member(object, "size_set")) edit.size_set_json = size_set_text(*v);
  TechPack pack = require_tech_pack(db, pack_id);
  if (pack.locked) throw CoreError::locked("tech pack");
  if (const Json* v = member(object, "chart_id")) edit.chart_id = json::as_i64(*v);
  // A null document is stored as the JSON text null, not as SQL NULL.
  if (const Json* v = member(object, "pack")) edit.pack_json = json::to_compact(*v);
  if (const Json* v = member(object, "base_size")) edit.base_size = text_or_null(*v);
  if (const Json* v = member(object, "measurement_condition")) {
    edit.measurement_condition = text_or_null(*v);
  }
  if (const Json* v = member(object, "compliance_mode")) edit.compliance_mode = compliance_mode(*v);

  db::Transaction tx(db);
  write_column(db, "UPDATE tech_packs SET chart_id = ?1 WHERE id = ?2", edit.chart_id, pack_id);
  write_column(db, "UPDATE tech_packs SET size_set_json = ?1 WHERE id = ?2", edit.size_set_json,
               pack_id);
  write_column(db, "UPDATE tech_packs SET pack_json = ?1 WHERE id = ?2", edit.pack_json, pack_id);
  write_column(db, "UPDATE tech_packs SET base_size = ?1 WHERE id = ?2", edit.base_size, pack_id);
  write_column(db, "UPDATE tech_packs SET measurement_condition = ?1 WHERE id = ?2",
               edit.measurement_condition, pack_id);
  write_column(db, "UPDATE tech_packs SET compliance_mode = ?1 WHERE id = ?2", edit.compliance_mode,
               pack_id);
  // Runs whatever was sent, so an empty body object still moves updated_at.
  db.execute("UPDATE tech_packs SET updated_at = datetime('now') WHERE id = ?1", pack_id);
  tx.commit();

  json::StreamWriter out;
  tech_pack_to_json(out, require_tech_pack(db, pack_id));
  return ok_text_reply(out.take());
}

}  // namespace loomaris::lab
