#include "lab/pom_regrade.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "base/request_readers.hpp"
#include "json/stream_writer.hpp"
#include "lab/version_rows.hpp"
#include "lab/working_version.hpp"
#include "text/measurement_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// A JSON number, or a text that reads as a measurement ("1/2", "27 1/2"), as a
// chart holds them; other JSON kinds count as absent, a text of no number is refused.
std::optional<double> number_member(const Json& object, std::string_view name) {
  auto it = object.find(name);
  if (it == object.end()) return std::nullopt;
  if (it->is_number()) return it->get<double>();
  if (!it->is_string()) return std::nullopt;
  const std::string& typed = it->get_ref<const std::string&>();
  if (auto read = text::read_measurement_text(typed)) return read->value;
  throw CoreError::validation(std::string(name) + " must be a number such as 0.5 or 1/2, got " +
                              text::quote_value(typed));
}

}  // namespace

ApiReply handle_post_tech_packs_poms_regrade(CoreState& core, std::string_view id_segment,
                                             const std::optional<Json>& body) {
  int64_t pack_id = parse_path_id(id_segment);
  const Json& object = require_body_object(body);
  const std::string code = require_text_field(object, "code");
  const auto given_base = number_member(object, "base_value");
  const auto given_grade = number_member(object, "grade_value");
  // The base the screen shows for the row, saved or not; else the stored one.
  std::optional<std::string> given_base_size;
  if (auto it = object.find("base_size"); it != object.end() && it->is_string())
    given_base_size = it->get<std::string>();

  // A pack without a version gets its first one here: kept only with the answer.
  db::Transaction tx(core.db);
  auto [pack, version] = load_pack_with_current_version(core.db, pack_id);
  if (pack.size_set.empty())
    throw CoreError::validation("the pack has no size set to grade across");
  auto poms = load_version_poms(core.db, version.id);
  auto pom = std::find_if(poms.begin(), poms.end(), [&](const Pom& p) { return p.code == code; });
  if (pom == poms.end()) throw CoreError::validation("this pack has no POM with code " + code);
  const std::string base_size = given_base_size.value_or(pom->base_size);
  double base = 0;
  if (given_base) {
    base = *given_base;
  } else if (auto at = pom->values.find(base_size); at != pom->values.end()) {
    base = at->second;
  } else {
    throw CoreError::validation("POM " + pom->code + " has no value at its base size " + base_size +
                                " to regrade from");
  }
  auto grade = given_grade ? given_grade : pom->grade_value;
  if (!grade) {
    throw CoreError::validation("POM " + pom->code + " has no grade value to regrade with");
  }
  auto labels = pack.size_set;
  auto base_at = std::find(labels.begin(), labels.end(), base_size);
  if (base_at == labels.end()) {
    throw CoreError::validation("POM " + pom->code + " base size " + base_size +
                                " is not in the pack's size set");
  }
  tx.commit();

  // Labels in byte order for the object; a label listed twice takes its later place.
  const double k = static_cast<double>(base_at - labels.begin());
  std::map<std::string, double> values;
  for (size_t i = 0; i < labels.size(); ++i) {
    values[labels[i]] = (static_cast<double>(i) - k) * *grade + base;
  }
  json::StreamWriter out;
  out.begin_object();
  out.key("base_size").value(base_size);
  out.key("base_value").value(base);
  out.key("code").value(pom->code);
  out.key("grade_value").value(*grade);
  out.key("values").begin_object();
  for (const auto& [label, value] : values) out.key(label).value(value);
  out.end_object();
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::lab
