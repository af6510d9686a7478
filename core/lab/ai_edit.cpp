/*
 * Queues a design job that redraws a pack's picture from its earlier prompt plus a typed
 * instruction. The handler checks the edit right and the instruction, reads the pack and its view,
 * joins the prompt and enqueues the job under an output name of its own. The revision entry comes
 * after the job because it carries the job's id, and its failure leaves the request standing. The
 * helpers return none for a lost job or a view without the wanted member, and the handler then
 * falls back to plainer words.
 */
#include "lab/ai_edit.hpp"

#include "ai/design_settings.hpp"
#include "ai/job_outputs.hpp"
#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "lab/pack_view.hpp"
#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "people/guards.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

constexpr std::string_view kEditNote =
    "LMR\u00b7D1 regenerates the design with your instruction applied to the prompt. "
    "Measurements are not edited automatically.";

// Whatever require_text_field refuses and a text of whitespace alone end in the same refusal, so
// the caller meets one wording.
std::string require_instruction(const Json& body) {
  std::string given;
  try {
    given = require_text_field(body, "instruction");
  } catch (const CoreError&) {
    throw validation_refusal("instruction is required");
  }
  std::string trimmed(text::trim_unicode_ws(given));
  if (trimmed.empty()) throw validation_refusal("instruction is required");
  return trimmed;
}

// The job, or none when it is gone or cannot be read.
std::optional<ai::Job> find_job(db::Connection& db, int64_t job_id) {
  try {
    return ai::get_job(db, job_id);
  } catch (const CoreError&) {
    return std::nullopt;
  }
}

// The prompt of the pack's design job; none when the pack has none, or its
// job is gone or cannot be read.
std::optional<std::string> design_prompt(db::Connection& db, const TechPack& pack) {
  if (!pack.design_job_id) return std::nullopt;
  std::optional<ai::Job> job = find_job(db, *pack.design_job_id);
  return job ? job_payload_prompt(*job) : std::nullopt;
}

std::optional<std::string> main_fabric_of(const Json& view) {
  auto bom = view.find("bom");
  if (bom == view.end() || !bom->is_array()) return std::nullopt;
  std::optional<Json> line = find_main_fabric_line(bom->get<std::vector<Json>>());
  if (!line) return std::nullopt;
  std::optional<std::string> component = json::get_string(*line, "component");
  // An empty component counts as none, so no bare fabric marker is added to the prompt.
  if (!component || component->empty()) return std::nullopt;
  return component;
}

}  // namespace

std::optional<std::string> job_payload_prompt(const ai::Job& job) {
  if (!job.payload.is_object()) return std::nullopt;
  return json::get_string(job.payload, "prompt");
}

std::optional<Json> find_main_fabric_line(const std::vector<Json>& lines) {
  for (const Json& line : lines) {
    if (!line.is_object()) continue;
    std::optional<std::string> group = json::get_string(line, "group_name");
    // Returned as a copy: main_fabric_of passes a temporary list that is gone once its statement
    // ends.
    if (group && text::ascii_iequals(*group, "main fabric")) return line;
  }
  return std::nullopt;
}

ApiReply handle_post_tech_packs_ai_edit(CoreState& core, std::string_view id_segment,
                                        const std::optional<Json>& body) {
  const int64_t pack_id = parse_path_id(id_segment);
  people::check_tech_pack_edit(core.db, body);
  const std::string instruction = require_instruction(require_body_object(body));
  const TechPack pack = require_tech_pack(core.db, pack_id);
  const Json view = json::parse_text(build_tech_pack_view(core.db, pack_id));

  std::string subject = "garment";
  if (auto style = view.find("style"); style != view.end() && style->is_object()) {
    // A style without a name in text keeps the word "garment".
    subject = json::get_string(*style, "name").value_or(subject);
  }
  const std::string base = design_prompt(core.db, pack).value_or(subject);
  const std::optional<std::string> fabric = main_fabric_of(view);
  std::string prompt = base + ", " + instruction;
  // Base "Linen shirt", instruction "longer sleeves" and component "Twill" give "Linen shirt,
  // longer sleeves | fabric: Twill". Only the base is searched for the marker, not the
  // instruction.
  if (fabric && base.find("| fabric:") == std::string::npos) prompt += " | fabric: " + *fabric;

  // Required before the enqueue, so a missing folder leaves no job behind.
  const std::filesystem::path& workspace_dir = require_workspace_dir(core);
  const Json payload = {
      {"cn_scale", 1.0},
      {"garment", ai::classify_garment(subject + " " + base)},
      {"guidance", 7.5},
      {"height", 512},
      {"instruction", instruction},
      {"negative", "checks, labels"},
      {"pack_id", pack_id},
      {"prompt", prompt},
      {"seed", 27},
      {"source", "AI edit"},
      {"steps", 15},
      {"width", 768},
  };
  // Named after the job: two edits of one pack never write one file.
  const int64_t job_id = ai::enqueue_job_with_own_output(
      core.db, "design", ai::kCoreDesign, payload, workspace_dir, [&](int64_t id) {
        // The id exists only once the job is enqueued, hence a callback: pack 7 and job 42 give
        // "design-aiedit-7-42.png".
        return "design-aiedit-" + text::int_to_text(pack_id) + "-" + text::int_to_text(id) + ".png";
      });
  try {
    insert_tech_pack_revision(core.db, pack_id, pack.status, RevisionEvent::AiEditRequested,
                              "AI edit requested: " + instruction, pack.current_version_id,
                              Json{{"instruction", instruction}, {"job_id", job_id}});
  } catch (const CoreError&) {
    // The job is queued; a missing log line does not undo it.
  }
  // Read back so that the reply shows the job as stored.
  std::optional<ai::Job> job = ai::get_job(core.db, job_id);
  if (!job) throw CoreError::internal("job vanished after enqueue");
  return ApiReply{201, Json{{"job", ai::job_to_json(*job)}, {"note", kEditNote}}, {}};
}

}  // namespace loomaris::lab
