#include "costing/sheet_editing.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "base/request_readers.hpp"
#include "costing/calculation.hpp"
#include "costing/cost_line_input.hpp"
#include "costing/cost_records.hpp"
#include "costing/material_lines.hpp"
#include "costing/sheet_json.hpp"
#include "json/decode_refusal.hpp"
#include "lab/version_rows.hpp"
#include "people/guards.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::costing {

namespace {

using text::int_to_text;

// The number inputs of a sheet, in the order they are written. Those the
// calculation takes are held to the money bound; the two it only stores are
// not. A null clears a column that may be empty; one that may not (the
// direct overhead, 0 for none) refuses it, naming the member.
enum class Bound { Money, None };
enum class Null { Clears, Refused };
struct NumberKey {
  const char* name;  // also the column's name
  Bound bound;
  Null null;
};
constexpr NumberKey kNumberKeys[] = {
    {"quantity_basis", Bound::None, Null::Clears},
    {"overhead_per_pc_minor", Bound::Money, Null::Refused},
    {"overhead_base_per_pc_minor", Bound::Money, Null::Clears},
    {"overhead_base_volume", Bound::Money, Null::Clears},
    {"user_volume", Bound::Money, Null::Clears},
    {"price_factor_bps", Bound::Money, Null::Clears},
    {"sell_through_bps", Bound::None, Null::Clears},
};
constexpr size_t kNumberKeyCount = std::size(kNumberKeys);

struct SheetEdit {
  std::optional<std::string> currency;  // as sent
  // Per number key: not given, or the value to store (none for NULL).
  std::optional<std::optional<int64_t>> numbers[kNumberKeyCount];
  std::optional<std::vector<CostLineInput>> lines;
};

// A number key counts when it holds an integer that fits 64 bits or null; a
// whole number beyond 64 bits is refused, so that a typed figure is never
// answered as saved while its column stays as it is. Any other value (a
// fraction, a text…) leaves its column as it is.
std::optional<std::optional<int64_t>> read_number_key(const Json& object, const char* name) {
  auto it = object.find(name);
  if (it == object.end()) return std::nullopt;
  if (it->is_null()) return std::optional<int64_t>();
  if (auto value = whole_number_field(object, name)) return std::optional<int64_t>(*value);
  return std::nullopt;
}

SheetEdit read_sheet_edit(const Json& object) {
  SheetEdit edit;
  if (auto it = object.find("currency"); it != object.end() && it->is_string()) {
    edit.currency = it->get<std::string>();
  }
  for (size_t i = 0; i < kNumberKeyCount; ++i) {
    edit.numbers[i] = read_number_key(object, kNumberKeys[i].name);
  }
  if (auto it = object.find("lines"); it != object.end()) {
    edit.lines = json::read_or_refuse("cost lines", [&] { return read_cost_line_inputs(*it); });
  }
  return edit;
}

std::string line_type_list() {
  std::string list;
  for (auto type : kLineTypes) {
    if (!list.empty()) list += ", ";
    list += type;
  }
  return list;
}

void check_line(db::Connection& db, const CostSheet& sheet, const CostLineInput& line) {
  if (std::find(std::begin(kLineTypes), std::end(kLineTypes), line.line_type) ==
      std::end(kLineTypes)) {
    throw CoreError::validation("line_type must be one of " + line_type_list() + ", got " +
                                text::quote_value(line.line_type));
  }
  if (text::is_blank(line.description)) {
    throw CoreError::validation("a cost line needs a description");
  }
  if (line.wastage_pct < 0) throw CoreError::validation("wastage_pct cannot be negative");
  if (line.consumption && *line.consumption < 0) {
    throw CoreError::validation("consumption cannot be negative");
  }
  if (line.unit_cost_minor && *line.unit_cost_minor < 0) {
    throw CoreError::validation("unit_cost_minor cannot be negative");
  }
  if (line.amount_minor && *line.amount_minor < 0) {
    throw CoreError::validation("amount_minor cannot be negative");
  }
  if (line.unit_cost_minor) check_money_bound("unit_cost_minor", *line.unit_cost_minor);
  if (line.amount_minor) check_money_bound("amount_minor", *line.amount_minor);
  if (!line.bom_line_id) return;
  std::string id = int_to_text(*line.bom_line_id);
  if (!sheet.version_id) {
    throw CoreError::validation("cost line references BOM line " + id +
                                " but the sheet has no source pack version");
  }
  int64_t owned =
      db.query_int64("SELECT COUNT(*) FROM tech_pack_bom_lines WHERE id = ?1 AND version_id = ?2",
                     *line.bom_line_id, *sheet.version_id);
  if (owned == 0) {
    throw CoreError::validation("BOM line " + id +
                                " does not belong to this sheet's source version");
  }
}

// Every check of the edit, in order; nothing is written before they all pass.
// Answers the currency to store, when one was sent.
std::optional<std::string> check_edit(db::Connection& db, const CostSheet& sheet,
                                      const SheetEdit& edit) {
  if (edit.lines) {
    for (const auto& line : *edit.lines) check_line(db, sheet, line);
  }
  std::optional<std::string> currency;
  if (edit.currency) {
    std::string_view trimmed = text::trim_unicode_ws(*edit.currency);
    if (trimmed.empty()) throw CoreError::validation("currency cannot be blank");
    currency = text::unicode_upper(trimmed);
  }
  for (size_t i = 0; i < kNumberKeyCount; ++i) {
    const NumberKey& key = kNumberKeys[i];
    const auto& given = edit.numbers[i];
    if (!given) continue;
    if (!*given && key.null == Null::Refused) {
      throw validation_refusal(std::string("field '") + key.name +
                               "' cannot be null — send 0 for none");
    }
    if (key.bound == Bound::Money && *given) check_money_bound(key.name, **given);
  }
  if (currency && *currency != sheet.currency && sheet.version_id) {
    check_one_currency(lab::load_version_bom_lines(db, *sheet.version_id), *currency);
  }
  return currency;
}

void insert_line(db::Connection& db, int64_t sheet_id, const CostLineInput& line) {
  std::optional<std::string> code = line.bom_line_code;
  if (!code && line.bom_line_id) code = lookup_bom_line_code(db, *line.bom_line_id);
  // An amount that can be calculated is; the one sent is then ignored.
  int64_t amount =
      lab::bom_line_total_minor(line.consumption, line.wastage_pct, line.unit_cost_minor)
          .value_or(line.amount_minor.value_or(0));
  db.execute(
      "INSERT INTO cost_lines (cost_sheet_id, line_type, description, bom_line_id, "
      "bom_line_code, consumption, unit, wastage_pct, unit_cost_minor, amount_minor, "
      "supplier_name, vendor_id, sort_order) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
      "?11, ?12, ?13)",
      sheet_id, line.line_type, text::trim_unicode_ws(line.description), line.bom_line_id, code,
      line.consumption, line.unit, line.wastage_pct, line.unit_cost_minor, amount,
      line.supplier_name, line.vendor_id, line.sort_order);
}

}  // namespace

std::string lookup_bom_line_code(db::Connection& db, int64_t bom_line_id) {
  auto st = db.cached("SELECT line_code FROM tech_pack_bom_lines WHERE id = ?1");
  st.bind(1, bom_line_id);
  if (!st.step()) db::Connection::throw_no_row();
  return st.get_text(0);
}

ApiReply handle_put_cost_sheets(CoreState& core, std::string_view id_segment,
                                const std::optional<Json>& body) {
  int64_t id = parse_path_id(id_segment);
  people::check_costing_edit(core.db, body);
  const Json& object = require_body_object(body);
  SheetEdit edit = read_sheet_edit(object);
  auto sheet = load_cost_sheet(core.db, id);
  if (!sheet) throw CoreError::not_found("cost sheet", id);
  require_draft(*sheet, "edited");
  auto currency = check_edit(core.db, *sheet, edit);

  db::Transaction tx(core.db);
  if (currency) {
    core.db.execute("UPDATE cost_sheets SET currency = ?1 WHERE id = ?2", *currency, id);
  }
  for (size_t i = 0; i < kNumberKeyCount; ++i) {
    if (!edit.numbers[i]) continue;
    // The column name comes from the fixed table above, never from the request.
    core.db.execute(
        std::string("UPDATE cost_sheets SET ") + kNumberKeys[i].name + " = ?1 WHERE id = ?2",
        *edit.numbers[i], id);
  }
  if (edit.lines) {
    core.db.execute("DELETE FROM cost_lines WHERE cost_sheet_id = ?1", id);
    for (const auto& line : *edit.lines) insert_line(core.db, id, line);
  }
  recalculate_cost_sheet(core.db, id);
  // Built before the commit: a reply that fails takes the change back with it.
  ApiReply reply = cost_sheet_reply(core, id);
  tx.commit();
  return reply;
}

}  // namespace loomaris::costing
