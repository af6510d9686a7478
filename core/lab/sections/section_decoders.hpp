// The decoders of the section saves: each turns a request body into the
// records of one section, or throws the 400 "validation" refusal worded whole
// (no "validation error: " before it). A decoder only reads the body: a
// refused body is answered before any pack is loaded, locked or not.
//
// A list section's body is an object whose member named by the section key
// holds the list; every other member (actor_id among them) is neither read
// nor refused. The details and qc bodies are the record itself, less actor_id.
#pragma once

#include <optional>
#include <vector>

#include "base/json_value.hpp"
#include "lab/section_records.hpp"
#include "lab/sections/details_section.hpp"

namespace loomaris::lab {

// Refusals: "request body must be a JSON object"; "missing field: {key}";
// "invalid {key}: {reader's message}".
std::vector<ColourwayInput> parse_colourways_section(const std::optional<Json>& body);
std::vector<PomInput> parse_poms_section(const std::optional<Json>& body);
std::vector<BomLineInput> parse_bom_section(const std::optional<Json>& body);
std::vector<ConstructionOpInput> parse_construction_section(const std::optional<Json>& body);
std::vector<CalloutInput> parse_callouts_section(const std::optional<Json>& body);
std::vector<ArtworkInput> parse_artwork_section(const std::optional<Json>& body);
std::vector<ScheduleMilestoneInput> parse_schedule_section(const std::optional<Json>& body);

// The body object, its actor_id member removed whatever its value; the rest
// must be fields of the record. Refusals: "request body must be a JSON
// object"; "invalid details: {}", "invalid qc: {}".
DetailsInput parse_details_section(std::optional<Json> body);
QcSectionInput parse_qc_section(std::optional<Json> body);

// The member names of a details body, less actor_id (none for a body that is
// no object): the fields a request's details save writes.
DetailsMembers details_members_carried(const std::optional<Json>& body);

}  // namespace loomaris::lab
