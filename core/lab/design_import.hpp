// Import from a design image: a done design job of the Studio becomes a style
// of a season with its pack of record, the job's picture linked as the pack's
// cover render. Idempotent per job: a job whose design already became a pack
// answers that pack, and a style that already has a pack gets the picture
// linked instead of a second pack. A new pack is stocked once with the
// starter content that the job's garment and prompt point to, with the
// fabric facts of the prompt's "| fabric:" tail. Each write commits on its
// own; a repeated request after a failure finds what was written and reuses it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ai/jobs.hpp"
#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::lab {

// The text when something besides white space is in it, kept untrimmed; else none.
std::optional<std::string> non_blank_string(const std::optional<std::string>& text);

// The job payload's prompt cut before its first "|" and trimmed; "Studio
// design {id}" when that leaves nothing.
std::string prompt_subject(const ai::Job& job);

struct PromptFabric {
  std::optional<double> gsm;
  std::optional<std::string> fabric;
  std::optional<std::string> composition;
};

// The facts of the comma-separated parts after the first "| fabric:" (up to
// a second one): a part with "gsm" (any case) is the weight, read as a number
// once every "gsm" is taken out (a part that is no number clears it); a part
// with "%" is the composition; a part with "cotton" replaces a composition
// already set; otherwise the first free part is the fabric and the next the
// composition. No marker: no facts.
PromptFabric parse_prompt_fabric(std::string_view prompt);

// Whether the pack view's `assets` hold an element whose `job_id` is the job.
bool assets_reference_job(int64_t job_id, const Json& view);

// POST /lab/import — tech pack edit guard (check_tech_pack_edit) — 400 body, job_id, season_id,
// job not done, no output, output outside the generations folder, source, size_set, chart POM
// rows; 403 denied; 404 job, season, category, size chart, tech pack; 409 constraint.
ApiReply handle_post_lab_import(CoreState& core, const std::optional<Json>& body);

}  // namespace loomaris::lab
