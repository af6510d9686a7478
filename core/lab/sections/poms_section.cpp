#include "lab/sections/poms_section.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "base/core_error.hpp"
#include "lab/section_columns.hpp"
#include "lab/sections/section_save.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/measurement_text.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// How far apart two readings of one typed measurement may lie: the interface
// and the core read it with the same rule, but each in its own arithmetic.
constexpr double kSameNumber = 1e-9;

// The text a size value is shown as is what was typed for it: it must read,
// through the one measurement reader, as the very number stored beside it. An
// empty display form is no display form.
void check_display_value(const std::string& code, const std::string& label,
                         const PomValueInput& value) {
  if (!value.display_value || value.display_value->empty()) return;
  const std::string& shown = *value.display_value;
  const std::string where = "POM " + code + " size " + label;
  auto read = text::read_measurement_text(shown);
  if (!read) {
    throw CoreError::validation(where + " must be a number such as 16.5 or 16 1/2, got " +
                                text::quote_value(shown));
  }
  if (display_form_other_number(value.value, shown)) {
    throw CoreError::validation(where + " is " + text::double_to_display_text(value.value) +
                                ", but its display form " + text::quote_value(shown) + " reads " +
                                text::double_to_display_text(read->value));
  }
}

void check_pom(const PomInput& pom, const std::vector<std::string>& size_set,
               std::set<std::string>& codes) {
  if (text::is_blank(pom.code)) throw CoreError::validation("every POM needs a code");
  if (text::is_blank(pom.name)) throw CoreError::validation("POM " + pom.code + " needs a name");
  if (!codes.insert(pom.code).second) {
    throw CoreError::validation("duplicate POM code " + pom.code + " in one save");
  }
  if (pom.tolerance_value && *pom.tolerance_value < 0) {
    throw CoreError::validation("POM " + pom.code + " tolerance must not be negative");
  }
  for (const auto& [label, value] : pom.values) {
    if (!size_set.empty() && std::find(size_set.begin(), size_set.end(), label) == size_set.end()) {
      throw CoreError::validation("POM " + pom.code + " has a value for size " + label +
                                  ", which is not in the pack's size set");
    }
  }
  for (const auto& [label, value] : pom.values) check_display_value(pom.code, label, value);
}

}  // namespace

std::optional<double> display_form_other_number(double value, std::string_view display) {
  auto read = text::read_measurement_text(display);
  if (!read || std::abs(read->value - value) <= kSameNumber * std::max(1.0, std::abs(value)))
    return std::nullopt;
  return read->value;
}

void delete_version_poms(db::Connection& db, int64_t version_id) {
  db.execute(
      "DELETE FROM tech_pack_pom_values WHERE pom_id IN (SELECT id FROM tech_pack_poms WHERE "
      "version_id = ?1)",
      version_id);
  db.execute("DELETE FROM tech_pack_poms WHERE version_id = ?1", version_id);
}

void insert_pom_with_values(db::Connection& db, int64_t version_id, const PomInput& pom,
                            int64_t sort_order, std::optional<int64_t> row_id) {
  static const std::string write =
      section_row_sql("tech_pack_poms", kListRowKeys, kPomColumns, RowWrite::Insert);
  PomInput stored = pom;
  stored.sort_order = sort_order;
  write_section_row<PomTable>(db, write, row_id, version_id, stored);
  const int64_t pom_id = written_row_id(db, row_id);
  for (const auto& [label, value] : pom.values) {
    db.execute(
        "INSERT INTO tech_pack_pom_values (pom_id, size_label, value, display_value) "
        "VALUES (?1, ?2, ?3, ?4)",
        pom_id, label, value.value, value.display_value);
  }
}

void save_poms_section(db::Connection& db, int64_t pack_id, const std::vector<PomInput>& poms) {
  PackWithVersion target = load_pack_for_edit(db, pack_id);
  std::set<std::string> codes;
  for (const auto& pom : poms) check_pom(pom, target.pack.size_set, codes);

  const int64_t version = target.version.id;
  commit_section_change(db, target, {"poms", "Measurements updated"}, poms.size(), [&] {
    std::vector<std::string> keys;
    for (const auto& pom : poms) keys.push_back(pom.code);
    RowPlan plan = plan_rows(
        stored_text_keys(
            db, "SELECT id, code FROM tech_pack_poms WHERE version_id = ?1 ORDER BY sort_order, id",
            version),
        keys);
    // A new row takes an id above every id the table holds before the
    // delete: the database's own choice, one above the largest id left after
    // it, can be the id of a kept row that is still to be written back.
    int64_t last_id = db.query_int64("SELECT COALESCE(MAX(id), 0) FROM tech_pack_poms");
    delete_version_poms(db, version);
    for (size_t i = 0; i < poms.size(); ++i) {
      std::optional<int64_t> row_id = plan.ids[i];
      if (!row_id) {
        // Past the largest id the database picks a free one itself.
        row_id = text::checked_add(last_id, 1);
        if (row_id) last_id = *row_id;
      }
      insert_pom_with_values(db, version, poms[i], stored_sort_order(poms[i].sort_order, i),
                             row_id);
    }
  });
}

}  // namespace loomaris::lab
