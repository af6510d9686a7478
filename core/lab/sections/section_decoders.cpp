/*
 * Turns request bodies into section records, in two shapes. List sections go through
 * read_list_section, which picks one member by key and gives it to that section's deserializer;
 * details and qc go through record_body, which reads the object itself as the record. Both shapes
 * run the deserializer inside read_or_refuse, so its failure is worded with the section's key.
 * details_members_carried reports which fields a body names, which the decoded record alone cannot
 * show.
 */
#include "lab/sections/section_decoders.hpp"

#include <string>
#include <string_view>

#include "base/request_readers.hpp"
#include "json/decode_refusal.hpp"

namespace loomaris::lab {

namespace {

template <typename Read>
auto read_list_section(const std::optional<Json>& body, std::string_view key, Read&& read) {
  const Json& object = require_body_object(body);
  auto member = object.find(key);
  // Only absence is refused here: a member that is present but null goes on to the reader.
  if (member == object.end()) throw validation_refusal("missing field: " + std::string(key));
  return json::read_or_refuse(key, [&] { return read(*member); });
}

// The whole-body sections: the object less its acting user.
Json record_body(std::optional<Json> body) {
  // Has to come before the erase, which dereferences the optional and needs an object in it.
  require_body_object(body);
  body->erase("actor_id");
  return std::move(*body);
}

}  // namespace

std::vector<ColourwayInput> parse_colourways_section(const std::optional<Json>& body) {
  return read_list_section(body, "colourways", deserialize_colourway_inputs);
}

std::vector<PomInput> parse_poms_section(const std::optional<Json>& body) {
  return read_list_section(body, "poms", deserialize_pom_inputs);
}

std::vector<BomLineInput> parse_bom_section(const std::optional<Json>& body) {
  return read_list_section(body, "bom", deserialize_bom_line_inputs);
}

std::vector<ConstructionOpInput> parse_construction_section(const std::optional<Json>& body) {
  return read_list_section(body, "construction", deserialize_construction_op_inputs);
}

std::vector<CalloutInput> parse_callouts_section(const std::optional<Json>& body) {
  return read_list_section(body, "callouts", deserialize_callout_inputs);
}

std::vector<ArtworkInput> parse_artwork_section(const std::optional<Json>& body) {
  return read_list_section(body, "artwork", deserialize_artwork_inputs);
}

std::vector<ScheduleMilestoneInput> parse_schedule_section(const std::optional<Json>& body) {
  return read_list_section(body, "schedule", deserialize_schedule_milestone_inputs);
}

DetailsInput parse_details_section(std::optional<Json> body) {
  Json object = record_body(std::move(body));
  return json::read_or_refuse("details", [&] { return deserialize_details_input(object); });
}

// Goes by presence, not value: {"actor_id": 7, "department": null} gives just department. It has
// to see the body before that is moved into parse_details_section.
DetailsMembers details_members_carried(const std::optional<Json>& body) {
  DetailsMembers carried;
  if (!body || !body->is_object()) return carried;
  for (const auto& [name, value] : body->items()) {
    if (name != "actor_id") carried.insert(name);
  }
  return carried;
}

QcSectionInput parse_qc_section(std::optional<Json> body) {
  Json object = record_body(std::move(body));
  return json::read_or_refuse("qc", [&] { return deserialize_qc_section_input(object); });
}

}  // namespace loomaris::lab
