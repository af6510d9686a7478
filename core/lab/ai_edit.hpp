// The AI edit of a pack: an instruction in plain words ("longer sleeves")
// becomes a design job on the Varodi Vezi that redraws the pack's design. The
// prompt is the pack's design prompt (or its style's name) with the
// instruction added, and the main fabric when the prompt names none. The job
// writes a new picture, named after the job, in the workspace's generations
// folder; linking it as the cover is the asset route's work once the job is
// done. Nothing of the pack changes but its revision log, so a locked pack
// takes AI edits too.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ai/jobs.hpp"
#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::lab {

// The job payload's `prompt` when the payload is an object and it is text
// (an empty one too); else none.
std::optional<std::string> job_payload_prompt(const ai::Job& job);

// The first object of the list whose `group_name` is "main fabric", ASCII
// letters of either case; none without one.
std::optional<Json> find_main_fabric_line(const std::vector<Json>& lines);

// POST /tech-packs/{id}/ai-edit — tech pack edit guard (check_tech_pack_edit) — 400 invalid id,
// body, "instruction is required", output file taken; 403 denied; 404 tech pack; 500 no workspace
// folder.
ApiReply handle_post_tech_packs_ai_edit(CoreState& core, std::string_view id_segment,
                                        const std::optional<Json>& body);

}  // namespace loomaris::lab
