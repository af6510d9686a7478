/*
 * Brings cancels made on the web over to this PC's jobs and reports the web job being generated
 * here. The sync works in three steps: it collects the link and the open rows under the core lock,
 * asks the service without it, then reads the open rows afresh in a write transaction, because
 * they may have changed during the call. Both the sync and the status get from a row to its design
 * job through local_job_id.
 */
#include "ai/bridge_cancel.hpp"

#include <set>

#include "ai/bridge_jobs.hpp"
#include "ai/bridge_service.hpp"
#include "ai/job_outputs.hpp"
#include "ai/jobs.hpp"
#include "service/service_error.hpp"

namespace loomaris::ai {

namespace {

// Serves the early and failed replies, which therefore have no "local_cancelled" member.
Json empty_cancel_reply() {
  return Json{{"cancelled", Json::array()}};
}

// Compares whole JSON values, so the number 42 does not match the text "42".
bool listed(const Json& cancelled, const Json& web_job_id) {
  for (const Json& id : cancelled) {
    if (id == web_job_id) return true;
  }
  return false;
}

// Under the lock: the local job of a row cancelled on the web. Its id when
// this cancel stopped it (its output file then goes); none when it had ended
// already, is gone, or the database failed.
std::optional<int64_t> cancel_local_job(CoreState& core, int64_t job_id) {
  try {
    std::optional<Job> before = get_job(core.db, job_id);
    if (!before || (before->status != kJobQueued && before->status != kJobRunning)) {
      return std::nullopt;
    }
    std::optional<Job> after = cancel_job(core.db, job_id);
    // The file is removed only once the job reads back as cancelled; a job that ended in some
    // other way keeps its picture.
    if (!after || after->status != kJobCancelled) return std::nullopt;
    if (core.workspace_dir) remove_output_file(before->payload, *core.workspace_dir);
    return job_id;
  } catch (const CoreError&) {
    // Swallowed here so that one failing job does not stop the loop over the remaining rows.
    return std::nullopt;
  }
}

}  // namespace

ApiReply handle_post_bridge_cancel_sync(SharedCore& shared) {
  std::optional<ApiReply> early;
  BridgeLink link;
  std::vector<Json> asked;
  std::set<std::string> asked_keys;
  shared.with_lock([&](CoreState& core) {
    if (!core.service) {
      early = ok_reply(empty_cancel_reply());
      return;
    }
    std::vector<BridgeJob> rows = ensure_bridge_table(core.db);
    if (rows.empty()) {
      early = ok_reply(empty_cancel_reply());
      return;
    }
    link = std::move(*bridge_link(core));
    for (const BridgeJob& row : rows) {
      asked.push_back(web_job_id_of(row));
      asked_keys.insert(row.bridge_id);
    }
  });
  if (early) return std::move(*early);

  service::ServiceResult<Json> answer = check_bridge_cancels(link, asked);
  if (const auto* failure = std::get_if<service::ServiceError>(&answer)) {
    Json reply = empty_cancel_reply();
    reply["error"] = service::fmt_service_error(*failure);
    return ok_reply(std::move(reply));
  }
  const Json& body = std::get<Json>(answer);
  // A body that is no object gets end() as well, so the next line needs just one test.
  auto member = body.is_object() ? body.find("cancelled") : body.end();
  // A missing or malformed list counts as nothing cancelled, so no row is closed on it.
  const Json cancelled = member != body.end() && member->is_array() ? Json(*member) : Json::array();

  // Under the lock again: the rows asked about that are still open.
  Json local_cancelled = Json::array();
  shared.with_write_transaction([&](CoreState& core) {
    for (const BridgeJob& row : ensure_bridge_table(core.db)) {
      Json web_job_id = web_job_id_of(row);
      // A row added during the call was not asked about and waits for the next sync.
      if (!asked_keys.count(row.bridge_id) || !listed(cancelled, web_job_id)) continue;
      if (row.local_job_id) {
        if (std::optional<int64_t> stopped = cancel_local_job(core, *row.local_job_id)) {
          local_cancelled.push_back(*stopped);
        }
      }
      try {
        // Runs even when no local job was stopped: the closed row drops out of the open rows, so
        // the poll no longer reports its outcome.
        mark_bridge_job_cancelled(core.db, web_job_id);
      } catch (const CoreError&) {
        // Still open: asked about again at the next sync.
      }
    }
  });
  return ok_reply(Json{{"cancelled", cancelled}, {"local_cancelled", std::move(local_cancelled)}});
}

ApiReply handle_get_bridge_status(CoreState& core) {
  const ApiReply idle = ok_reply(Json{{"active", false}});
  try {
    std::optional<BridgeJob> row = newest_running_bridge_job(core.db);
    if (!row || !row->local_job_id) return idle;
    std::optional<Job> job = get_job(core.db, *row->local_job_id);
    // A row stays running until the service accepts its outcome, so the job's own status decides
    // whether anything is active.
    if (!job || (job->status != kJobQueued && job->status != kJobRunning)) return idle;
    auto payload_member = [&](const char* key) {
      auto it = job->payload.find(key);  // end() for a payload that is no object
      return it != job->payload.end() ? Json(*it) : Json();
    };
    return ok_reply(Json{{"active", true},
                         {"bridge_job_id", web_job_id_of(*row)},
                         {"garment", payload_member("garment")},
                         {"local_job_id", job->id},
                         {"prompt", payload_member("prompt")},
                         {"source", "Web Studio"},
                         {"status", job->status}});
  } catch (const CoreError&) {
    return idle;
  }
}

}  // namespace loomaris::ai
