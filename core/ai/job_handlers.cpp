#include "ai/job_handlers.hpp"

#include "ai/bridge_jobs.hpp"
#include "ai/bridge_service.hpp"
#include "ai/design_settings.hpp"
#include "ai/job_outputs.hpp"
#include "ai/jobs.hpp"
#include "base/request_readers.hpp"

namespace loomaris::ai {

namespace {

const std::filesystem::path& require_workspace(const CoreState& core) {
  if (!core.workspace_dir) {
    throw CoreError::internal("the workspace folder is not known in this build");
  }
  return *core.workspace_dir;
}

Job require_job(db::Connection& db, int64_t id) {
  std::optional<Job> job = get_job(db, id);
  if (!job) throw CoreError::not_found("job", id);
  return std::move(*job);
}

}  // namespace

ApiReply handle_post_jobs(CoreState& core, const std::optional<Json>& body) {
  const Json& obj = require_body_object(body);
  std::string kind = require_text_field(obj, "kind");
  std::string engine_core = require_text_field(obj, "core");
  auto given = obj.find("payload");
  Json payload = given == obj.end() ? Json::object() : *given;
  // The engine opens the picture a job's outline comes from.
  require_whole_path_field(payload, "control_image");
  const bool design = kind == "design";
  if (design) {
    if (std::optional<std::string> refusal = check_design_settings(payload)) {
      throw CoreError::refusal(CoreErrorKind::Validation, *refusal, "invalid_settings");
    }
  }
  if (payload.is_object() && (design || payload.contains("output_path"))) {
    settle_output_path(payload, require_workspace(core), design);
  }
  int64_t id = enqueue_job(core.db, kind, engine_core, payload);
  std::optional<Job> job = get_job(core.db, id);
  if (!job) throw CoreError::internal("job vanished after enqueue");
  return ApiReply{201, job_to_json(*job)};
}

ApiReply handle_get_jobs(CoreState& core) {
  json::StreamWriter out;
  out.begin_object();
  out.key("jobs").begin_array();
  for (const Job& job : list_jobs(core.db)) write_job(out, job);
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

ApiReply handle_get_jobs_item(CoreState& core, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  return ok_reply(job_to_json(require_job(core.db, id)));
}

ApiReply handle_post_jobs_cancel(SharedCore& shared, std::string_view id_segment) {
  int64_t id = parse_path_id(id_segment);
  std::optional<BridgeLink> link;
  Json web_job_id;
  Json reply = shared.with_write_transaction([&](CoreState& core) {
    Job before = require_job(core.db, id);
    const bool active = before.status == kJobQueued || before.status == kJobRunning;
    std::optional<Job> after = cancel_job(core.db, id);
    if (!after) throw CoreError::not_found("job", id);
    // Clean up only after a cancel that took effect; the job is cancelled by
    // now, so nothing here may fail the request.
    if (active && after->status == kJobCancelled) {
      if (core.workspace_dir) remove_output_file(before.payload, *core.workspace_dir);
      auto bridge_id = before.payload.find("bridge_job_id");  // end() for a non-object
      if (bridge_id != before.payload.end()) {
        web_job_id = *bridge_id;
        try {
          mark_bridge_job_cancelled(core.db, web_job_id);
        } catch (const CoreError&) {
        }
        try {
          link = bridge_link(core);
        } catch (const CoreError&) {
          // No machine id: the service is not told.
        }
      }
    }
    return Json{{"job", job_to_json(*after)}};
  });
  // A web-studio job: the maker's service hears that it was stopped here;
  // whatever it answers, the job stays cancelled.
  if (link) (void)report_bridge_cancel(*link, web_job_id);
  return ok_reply(std::move(reply));
}

}  // namespace loomaris::ai
