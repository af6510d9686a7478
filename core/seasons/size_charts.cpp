/*
 * Stores size charts, checks what is sent for them and answers the size chart requests. Sizes,
 * points of measure and ratios are kept as JSON text in the row and parsed when the row is read,
 * so a reply shows them as JSON. A create inserts a row at version 1; an edit is first read into a
 * patch, checked, and then written column by column in one transaction that also raises the
 * version. Both pass the edit guard before their fields are read, and both read the row again for
 * the reply.
 */
#include "seasons/size_charts.hpp"

#include "base/request_readers.hpp"
#include "db/record_table.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "json/strict_reader.hpp"
#include "people/guards.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::seasons {

namespace {

// The sizes column: a JSON array of texts; anything else reads as no sizes.
std::vector<std::string> stored_sizes(const db::Statement& row, int column) {
  // One item that is not a text discards the whole list: ["S", 5, "M"] reads as no sizes, not as S
  // and M. A damaged column therefore gives an empty list instead of failing the read.
  const std::optional<std::string> text = row.get_opt_text(column);
  if (!text) return {};
  auto value = json::try_parse_strict(*text);
  if (!value || !value->is_array()) return {};
  std::vector<std::string> out;
  for (const auto& item : *value) {
    if (!item.is_string()) return {};
    out.push_back(item.get<std::string>());
  }
  return out;
}

// A JSON column: its value, null when NULL.
Json stored_value(const db::Statement& row, int column) {
  const std::optional<std::string> text = row.get_opt_text(column);
  return text ? json::parse_text(*text) : Json(nullptr);
}

// The size_charts table: the three JSON columns are shown parsed, under their short names.
struct SizeChartTable {
  using Record = SizeChart;
  static constexpr std::string_view table = "size_charts";
  // This list serves the select, the row reading and both JSON forms, so a new column is added
  // here together with its member in the record. The keys given by as_key are the reply's names;
  // the SQL statements below must use the column names.
  static constexpr auto fields = std::tuple{
      db::field("id", &SizeChart::id),
      db::field("name", &SizeChart::name),
      db::field("category_id", &SizeChart::category_id),
      db::field("unit", &SizeChart::unit),
      db::field("sizes_json", &SizeChart::sizes)
          .read_column_by(stored_sizes)
          .written_by(db::write_text_list)
          .as_key("sizes"),
      db::field("poms_json", &SizeChart::poms).read_column_by(stored_value).as_key("poms"),
      db::field("ratios_json", &SizeChart::ratios).read_column_by(stored_value).as_key("ratios"),
      db::field("guide_id", &SizeChart::guide_id),
      db::field("guide_name", &SizeChart::guide_name),
      db::field("country", &SizeChart::country),
      db::field("version", &SizeChart::version),
      db::field("updated_at", &SizeChart::updated_at),
      db::field("archived", &SizeChart::archived),
  };
};

// Writes the form that stored_sizes reads back: the labels S and M become ["S","M"], in the order
// given, which is the order of the grid.
std::string sizes_text(const std::vector<std::string>& sizes) {
  Json array = Json::array();
  for (const auto& s : sizes) array.push_back(s);
  return json::to_compact(array);
}

// A member that can clear its column: absent leaves it, a text sets it, any
// other value clears it.
struct TextEdit {
  bool present = false;
  std::optional<std::string> value;
};

// An empty text is still a text: "" is stored as such, while null or a number clears the column.
TextEdit text_edit(const Json& body, const char* key) {
  TextEdit edit;
  if (auto it = body.find(key); it != body.end()) {
    edit.present = true;
    if (it->is_string()) edit.value = it->get<std::string>();
  }
  return edit;
}

// What an edit asks for. A member without a value leaves its column alone. The category needs a
// flag of its own, because there "no value" means that the column is to be cleared; the three text
// edits carry such a flag inside them.
struct SizeChartPatch {
  std::optional<std::string> name;
  bool category_present = false;
  std::optional<int64_t> category_id;
  std::optional<std::string> unit;
  std::optional<std::vector<std::string>> sizes;
  std::optional<Json> poms;
  std::optional<Json> ratios;
  TextEdit guide_id;
  TextEdit guide_name;
  TextEdit country;
  std::optional<bool> archived;
};

// The chart's unit, one of those the screens offer, compared without regard
// to case or surrounding white space and kept lower case (a chart in "mm"
// would give packs labelled "mm" whose starter values are inches). A chart
// stored before this rule in another unit ("mm", "inches") keeps it: an edit
// that sends that stored unit unchanged is taken and leaves it as it is. None
// when left out, null, blank or the stored unit: a new chart then takes the
// default unit and an edit keeps the stored one.
// Refusal: "field 'unit' must be \"in\" or \"cm\"".
std::optional<std::string> read_unit_field(const Json& body,
                                           const std::optional<std::string>& stored) {
  // Traced: " CM " is trimmed and lowered to "cm" and returned. With "Inches" stored, a sent
  // "inches" matches the lowered stored unit and gives none, so the column keeps "Inches". With
  // "in" stored, "mm" matches nothing and falls through to the refusal, as does a number.
  auto it = body.find("unit");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (it->is_string()) {
    const std::string_view sent = text::trim_unicode_ws(it->get_ref<const std::string&>());
    if (sent.empty()) return std::nullopt;
    std::string unit = text::ascii_lower(sent);
    if (unit == "in" || unit == "cm") return unit;
    if (stored && unit == text::ascii_lower(text::trim_unicode_ws(*stored))) return std::nullopt;
  }
  throw validation_refusal("field 'unit' must be \"in\" or \"cm\"");
}

SizeChartPatch read_patch(const Json& body, const std::optional<std::string>& stored_unit) {
  SizeChartPatch p;
  if (auto it = body.find("name"); it != body.end()) {
    if (!it->is_string()) throw validation_refusal("field 'name' must be a string");
    p.name = it->get<std::string>();
  }
  if (auto it = body.find("category_id"); it != body.end()) {
    p.category_present = true;
    // Whatever the conversion yields is written, so a null clears the category.
    p.category_id = json::as_i64(*it);
  }
  p.unit = read_unit_field(body, stored_unit);
  if (body.contains("sizes")) p.sizes = read_sizes_field(body);
  // Taken as sent, whatever its JSON type. A null counts as a value too: it is stored as the JSON
  // text null, which the NOT NULL column accepts.
  if (auto it = body.find("poms"); it != body.end()) p.poms = *it;
  if (auto it = body.find("ratios"); it != body.end()) p.ratios = *it;
  p.guide_id = text_edit(body, "guide_id");
  p.guide_name = text_edit(body, "guide_name");
  p.country = text_edit(body, "country");
  // Only a real boolean counts; 1 or "true" in the body is passed over and leaves the flag as it
  // is.
  if (auto it = body.find("archived"); it != body.end() && it->is_boolean()) {
    p.archived = it->get<bool>();
  }
  return p;
}

}  // namespace

std::optional<SizeChart> query_size_chart(db::Connection& db, int64_t id) {
  static const std::string sql = db::select_from<SizeChartTable>() + " WHERE id = ?1";
  return db.query_row(sql, db::read_row<SizeChartTable>, id);
}

SizeChart get_size_chart(db::Connection& db, int64_t id) {
  auto chart = query_size_chart(db, id);
  if (!chart) throw CoreError::not_found("size chart", id);
  return std::move(*chart);
}

void write_size_chart(json::StreamWriter& out, const SizeChart& chart) {
  db::write_json<SizeChartTable>(out, chart);
}

Json size_chart_to_json(const SizeChart& chart) {
  return db::to_json<SizeChartTable>(chart);
}

// Blankness is tested without changing the label, so " S " passes and keeps its spaces.
void validate_size_labels(const std::vector<std::string>& labels) {
  if (labels.empty()) throw CoreError::validation("a size chart needs at least one size label");
  for (const auto& label : labels) {
    if (text::is_blank(label)) throw CoreError::validation("size labels must not be blank");
  }
}

std::vector<std::string> read_sizes_field(const Json& body) {
  auto it = body.find("sizes");
  if (it == body.end()) throw validation_refusal("missing field: sizes");
  // Builds the refusal without throwing it, so that a value that is no array and an item that is
  // no text get the same words.
  auto bad = [] { return validation_refusal("field 'sizes' must be an array of strings"); };
  if (!it->is_array()) throw bad();
  std::vector<std::string> out;
  for (const auto& item : *it) {
    if (!item.is_string()) throw bad();
    out.push_back(item.get<std::string>());
  }
  return out;
}

ApiReply handle_post_size_charts(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  // The guard runs before the fields are looked at, so a denied user gets that refusal rather than
  // one about the chart's content.
  people::check_size_chart_edit(core.db, actor_id_of(body));
  std::string name = require_text_field(obj, "name");
  std::vector<std::string> sizes = read_sizes_field(obj);
  auto category_id = json::get_i64(obj, "category_id");
  // With no stored unit to compare against, only "in" and "cm" are accepted; a unit left out, null
  // or blank becomes the default.
  std::string unit = read_unit_field(obj, std::nullopt).value_or(default_measurement_unit());
  // The defaults differ in shape: no points of measure is an empty array, no ratios an empty
  // object. They apply only when the member is missing.
  Json poms = obj.contains("poms") ? obj.at("poms") : Json::array();
  Json ratios = obj.contains("ratios") ? obj.at("ratios") : Json::object();
  auto guide_id = json::get_string(obj, "guide_id");
  auto guide_name = json::get_string(obj, "guide_name");
  auto country = json::get_string(obj, "country");
  validate_size_labels(sizes);

  // The time is set here because the column's default is an empty text. The archived flag is not
  // named, so a new chart starts with its default of 0.
  core.db.execute(
      "INSERT INTO size_charts (name, category_id, unit, sizes_json, poms_json, ratios_json, "
      "guide_id, guide_name, country, version, updated_at) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 1, datetime('now'))",
      name, category_id, unit, sizes_text(sizes), json::to_compact(poms), json::to_compact(ratios),
      guide_id, guide_name, country);
  auto chart = query_size_chart(core.db, core.db.last_insert_rowid());
  if (!chart) throw CoreError::internal("size chart vanished after create");
  return ApiReply{201, size_chart_to_json(*chart)};
}

ApiReply handle_put_size_charts(CoreState& core, std::string_view id_segment,
                                const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  people::check_size_chart_edit(core.db, actor_id_of(body));
  // The stored unit is read first: an edit may send it back unchanged.
  const std::optional<SizeChart> stored = query_size_chart(core.db, id);
  // The patch is read before the missing chart is reported, so a malformed member is refused
  // first, even for an unknown id. Without a chart there is no stored unit, and only "in" and "cm"
  // pass.
  SizeChartPatch p = read_patch(obj, stored ? std::optional(stored->unit) : std::nullopt);
  if (!stored) throw CoreError::not_found("size chart", id);

  // All checks first, then every write and the version raise together: a
  // refused edit changes nothing.
  if (p.name && text::is_blank(*p.name)) throw CoreError::validation("chart name is required");
  if (p.sizes) validate_size_labels(*p.sizes);

  auto& db = core.db;
  // Each column has its own statement, run only if the patch holds it, so columns that were not
  // sent keep their values. The transaction makes these statements and the version raise one
  // change.
  db::Transaction tx(db);
  if (p.name) db.execute("UPDATE size_charts SET name = ?1 WHERE id = ?2", *p.name, id);
  if (p.category_present) {
    db.execute("UPDATE size_charts SET category_id = ?1 WHERE id = ?2", p.category_id, id);
  }
  if (p.unit) db.execute("UPDATE size_charts SET unit = ?1 WHERE id = ?2", *p.unit, id);
  if (p.sizes) {
    db.execute("UPDATE size_charts SET sizes_json = ?1 WHERE id = ?2", sizes_text(*p.sizes), id);
  }
  if (p.poms) {
    db.execute("UPDATE size_charts SET poms_json = ?1 WHERE id = ?2", json::to_compact(*p.poms),
               id);
  }
  if (p.ratios) {
    db.execute("UPDATE size_charts SET ratios_json = ?1 WHERE id = ?2", json::to_compact(*p.ratios),
               id);
  }
  if (p.guide_id.present) {
    db.execute("UPDATE size_charts SET guide_id = ?1 WHERE id = ?2", p.guide_id.value, id);
  }
  if (p.guide_name.present) {
    db.execute("UPDATE size_charts SET guide_name = ?1 WHERE id = ?2", p.guide_name.value, id);
  }
  if (p.country.present) {
    db.execute("UPDATE size_charts SET country = ?1 WHERE id = ?2", p.country.value, id);
  }
  if (p.archived) {
    db.execute("UPDATE size_charts SET archived = ?1 WHERE id = ?2", *p.archived ? 1 : 0, id);
  }
  // Runs once per accepted edit, however many columns changed and even if none did: version 3
  // becomes 4. The sum is done in SQL on the row's present value, not on the chart read earlier,
  // so an edit committed in between is still counted.
  db.execute(
      "UPDATE size_charts SET version = version + 1, updated_at = datetime('now') WHERE id = ?1",
      id);
  tx.commit();
  return ok_reply(size_chart_to_json(get_size_chart(db, id)));
}

ApiReply handle_get_size_charts(CoreState& core, std::string_view raw_query) {
  std::optional<int64_t> category;
  if (auto raw = query_param(raw_query, "category")) {
    // A category that does not parse as a number is refused rather than ignored, since ignoring it
    // would list the charts of other categories as well.
    category = text::parse_i64(*raw);
    if (!category) {
      throw validation_refusal("invalid category filter: " + text::quote_value(*raw));
    }
  }
  auto archived_param = query_param(raw_query, "include_archived");
  // Just these two spellings bring in archived charts; any other value, such as "yes" or "TRUE",
  // leaves them out.
  bool include_archived = archived_param && (*archived_param == "true" || *archived_param == "1");
  auto guide = query_param(raw_query, "guide");

  // The category is filtered in SQL, the archived flag and the guide while the rows are read. Both
  // statements order by id, so a filter does not change the order of the charts.
  auto st = category ? core.db.cached(db::select_from<SizeChartTable>() +
                                      " WHERE category_id = ?1 ORDER BY id")
                     : core.db.cached(db::select_from<SizeChartTable>() + " ORDER BY id");
  // The unfiltered statement has no ?1, so the value is bound only when there is a category.
  if (category) st.bind(1, *category);
  json::StreamWriter out;
  out.begin_object();
  out.key("size_charts").begin_array();
  while (st.step()) {
    SizeChart chart = db::read_row<SizeChartTable>(st);
    if (chart.archived && !include_archived) continue;
    // A chart without a guide is unequal to any text, so it drops out as soon as a guide is asked
    // for.
    if (guide && chart.guide_id != *guide) continue;
    write_size_chart(out, chart);
  }
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

// No filter applies here: an archived chart that the list leaves out can still be fetched by its
// id.
ApiReply handle_get_size_charts_item(CoreState& core, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  return ok_reply(size_chart_to_json(get_size_chart(core.db, id)));
}

}  // namespace loomaris::seasons
