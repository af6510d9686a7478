/*
 * Imports trend packs from JSON and lists those stored. An import is checked and read into a
 * TrendPackFile, turned into a canonical text and hashed; the hash decides whether the pack is
 * already known. A new pack and its trends are then written in one transaction, read back and
 * recorded in the audit log. Reading and hashing touch no database, so a malformed file is refused
 * before anything is written.
 */
#include "rnd/trend_packs.hpp"

#include "base/digest.hpp"
#include "base/request_readers.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::rnd {

namespace {

CoreError not_a_string(std::string_view key) {
  return CoreError::validation("the pack file's '" + std::string(key) + "' must be a string");
}

// An optional text member: absent or null give none, a blank text counts as
// absent, anything else but a text is refused.
std::optional<std::string> optional_text(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  if (!it->is_string()) throw not_a_string(key);
  const std::string& text = it->get_ref<const std::string&>();
  // Blank becomes none at this point, ahead of hashing, so a file with an empty note and one
  // without the note have the same hash. Other texts keep their surrounding spaces.
  if (text::is_blank(text)) return std::nullopt;
  return text;
}

PackTrend read_pack_trend(const Json& item, size_t position) {
  // The position counts from 1 and serves the error messages only.
  const std::string n = text::uint_to_text(position);
  if (!item.is_object()) {
    throw CoreError::validation("trend " + n +
                                " in the pack file must be an object with a 'title'");
  }
  auto title = item.find("title");
  // The type test must come before get_ref, which throws its own error when the value is not a
  // string.
  if (title == item.end() || !title->is_string() ||
      text::is_blank(title->get_ref<const std::string&>())) {
    throw CoreError::validation("trend " + n + " in the pack file is missing its 'title'");
  }
  PackTrend trend;
  trend.title = title->get<std::string>();
  trend.signal = optional_text(item, "signal");
  trend.note = optional_text(item, "note");
  return trend;
}

// Keeps the key with a null value where the text is absent, so the canonical text has the same
// keys for every trend.
Json text_or_null(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

Json pack_reply_body(const TrendPack& pack, bool already_imported) {
  return Json{{"pack", db::to_json<TrendPackTable>(pack)}, {"already_imported", already_imported}};
}

}  // namespace

TrendPackFile read_trend_pack_file(const Json& pack) {
  if (!pack.is_object()) {
    throw CoreError::validation("the pack file must be a JSON object with 'pack' and 'trends'");
  }
  TrendPackFile file;
  auto label = pack.find("pack");
  if (label == pack.end() || !label->is_string() ||
      text::is_blank(label->get_ref<const std::string&>())) {
    throw CoreError::validation("the pack file is missing its 'pack' label");
  }
  file.label = label->get<std::string>();
  file.period = optional_text(pack, "period");
  // Reading stops at the first fault, in the order label, period, trends list, then each trend in
  // turn, so a file with several faults reports one.
  auto trends = pack.find("trends");
  if (trends == pack.end() || !trends->is_array()) {
    throw CoreError::validation("the pack file is missing its 'trends' list");
  }
  if (trends->empty()) {
    throw CoreError::validation(
        "the pack file's 'trends' list is empty — a pack with no trends imports nothing");
  }
  size_t position = 0;
  // Incremented before the call, so the first trend is reported as trend 1.
  for (const Json& item : *trends) file.trends.push_back(read_pack_trend(item, ++position));
  return file;
}

std::string trend_pack_canonical_text(const TrendPackFile& file) {
  // List order is kept, so the same trends in another order make a different pack. Changing the
  // keys or the null handling here would change every hash, and packs already stored would no
  // longer be recognised.
  Json trends = Json::array();
  for (const PackTrend& t : file.trends) {
    trends.push_back(Json{
        {"note", text_or_null(t.note)}, {"signal", text_or_null(t.signal)}, {"title", t.title}});
  }
  return json::to_compact(
      Json{{"pack", file.label}, {"period", text_or_null(file.period)}, {"trends", trends}});
}

std::string trend_pack_content_hash(const TrendPackFile& file) {
  return sha256_hex(trend_pack_canonical_text(file));
}

std::optional<TrendPack> get_trend_pack(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<TrendPackTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<TrendPackTable>, id);
}

ApiReply handle_get_rnd_trend_packs(CoreState& core) {
  // Newest first, which is what lets the front entry supply the current label below.
  static const std::string sql = db::select_from<TrendPackTable>() + " ORDER BY id DESC";
  std::vector<TrendPack> packs = core.db.query_rows(sql, db::read_row<TrendPackTable>);
  json::StreamWriter out;
  out.begin_object();
  out.key("current_pack_label");
  // With no packs there is no front element to read; the label is then null.
  if (packs.empty()) {
    out.null();
  } else {
    out.value(packs.front().label);
  }
  out.key("packs").begin_array();
  for (const TrendPack& pack : packs) db::write_json<TrendPackTable>(out, pack);
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_post_rnd_trend_packs_import(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  // The order of these checks decides which refusal a caller sees: body, module, presence of the
  // pack, edit right, source file name, then the pack's content. A caller without the edit right
  // learns nothing about faults inside the file.
  people::require_module_on(core, "rnd");
  auto pack_member = obj.find("pack");
  if (pack_member == obj.end()) {
    throw validation_refusal("missing field: pack (the pack file's JSON)");
  }
  std::optional<int64_t> actor = actor_id_of(body);
  std::optional<std::string> source_file = json::get_string(obj, "source_file");
  people::check_rnd_edit(core.db, actor);
  require_whole_path_field(obj, "source_file");
  TrendPackFile file = read_trend_pack_file(*pack_member);
  const std::string hash = trend_pack_content_hash(file);

  static const std::string by_hash = db::select_from<TrendPackTable>() + " WHERE content_hash = ?1";
  // A repeated import returns the stored pack and writes nothing, neither trends nor an audit
  // entry; a different source file name sent with it is not recorded.
  if (auto known = core.db.query_row(by_hash, db::read_row<TrendPackTable>, hash)) {
    return ok_reply(pack_reply_body(*known, true));
  }
  const auto trend_count = static_cast<int64_t>(file.trends.size());
  // The pack row holds the number of trends, so it and the trend rows are committed together;
  // otherwise a failure midway could leave a count that its rows do not match.
  db::Transaction tx(core.db);
  core.db.execute(
      "INSERT INTO rnd_trend_packs (label, period_label, source_file, content_hash, trend_count, "
      "imported_by_user_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      file.label, file.period, source_file, hash, trend_count, actor);
  // Read before the trends are inserted, since each of those inserts changes the last row id.
  const int64_t pack_id = core.db.last_insert_rowid();
  for (const PackTrend& t : file.trends) {
    core.db.execute(
        "INSERT INTO rnd_trends (pack_id, source, title, signal, note, created_by_user_id) VALUES "
        "(?1, 'pack', ?2, ?3, ?4, ?5)",
        pack_id, t.title, t.signal, t.note, actor);
  }
  tx.commit();
  // Read back because the insert does not supply created_at, which the reply includes.
  std::optional<TrendPack> pack = get_trend_pack(core.db, pack_id);
  if (!pack) throw CoreError::not_found("rnd trend pack", pack_id);
  people::insert_audit_log(
      core.db, actor, "rnd.trend_pack_imported",
      Json{{"pack_id", pack_id}, {"label", pack->label}, {"trend_count", pack->trend_count}});
  // Status 201 and a false flag mark a new pack, unlike the reply for one already known.
  return ApiReply{201, pack_reply_body(*pack, false), {}};
}

}  // namespace loomaris::rnd
