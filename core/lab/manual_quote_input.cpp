/*
 * Decodes a hand-entered quote through one table that pairs JSON member names with struct fields;
 * the deserializer checks the shape, then hands the members to that table.
 */
#include "lab/manual_quote_input.hpp"

namespace loomaris::lab {

using json::optional_field;

const json::RecordDescriptor<ManualQuoteInput>& ManualQuoteInput::descriptor() {
  using R = ManualQuoteInput;
  // Built on the first call and shared by later ones, so the returned reference stays valid.
  static const json::RecordDescriptor<R> d{
      "struct ManualQuoteInput",
      json::UnknownMembers::Ignore,
      {
          optional_field("unit_cost_minor", &R::unit_cost_minor),
          optional_field("total_cost_minor", &R::total_cost_minor),
          optional_field("lead_days", &R::lead_days),
          optional_field("valid_until", &R::valid_until),
          optional_field("note", &R::note),
          optional_field("currency", &R::currency),
          optional_field("moq", &R::moq),
      }};
  return d;
}

ManualQuoteInput deserialize_manual_quote_input(const Json& object) {
  const auto& d = ManualQuoteInput::descriptor();
  // Refused under the descriptor's type name before any member is read.
  if (!object.is_object()) json::fail_invalid_type(object, d.type_name);
  return d.read_members(object.items());
}

}  // namespace loomaris::lab
