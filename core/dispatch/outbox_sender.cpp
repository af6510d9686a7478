#include "dispatch/outbox_sender.hpp"

#include <map>
#include <mutex>

#include "base/digest.hpp"
#include "dispatch/job_sync.hpp"
#include "dispatch/outbox.hpp"
#include "dispatch/outbox_claims.hpp"
#include "exports/workspace_files.hpp"
#include "json/stored_json.hpp"
#include "json/stream_writer.hpp"
#include "lab/packs.hpp"
#include "lab/revisions.hpp"
#include "rfq/events.hpp"
#include "rfq/records.hpp"
#include "service/dispatch_endpoints.hpp"
#include "service/service_reply.hpp"
#include "text/number_text.hpp"

namespace loomaris::dispatch {

namespace {

using service::ServiceError;

constexpr const char* kCreateUnreachable =
    "The licence service could not be reached — the send stays queued and will retry.";
constexpr const char* kUploadUnreachable =
    "The licence service could not be reached while sending the pack file — the send stays "
    "queued and will retry.";
constexpr const char* kVendorNotApproved =
    "The service no longer lists this vendor as approved — the send is blocked.";
constexpr const char* kNoDispatchRoute =
    "The licence service does not have the dispatch bridge yet — this send stays queued.";
constexpr const char* kNoPackReference = "The queued dispatch has no pack file reference.";
constexpr const char* kPdfMissing =
    "The exported packet PDF is missing on this PC — export the packet PDF again, then retry the "
    "send.";
constexpr const char* kPdfChanged =
    "The exported packet PDF on this PC does not match the file queued for dispatch — export the "
    "packet PDF again, then retry the send.";
constexpr const char* kRecipientGone = "The recipient for this dispatch no longer exists.";

// The close of a message whose attempt was the row's last.
std::string after_last_attempt() {
  return " in " + text::int_to_text(kMaxOutboxAttempts) +
         " attempts — the send has stopped; send the packet to this vendor again to retry.";
}

// What a retriable failure writes: one text while the row stays pending,
// another when this attempt fails it.
struct AttemptText {
  std::string pending;
  std::string last;
};

AttemptText unreachable_text(const char* pending, const char* cause) {
  return {pending, std::string(cause) + after_last_attempt()};
}

AttemptText answer_text(const ServiceError& error) {
  return {unexpected_service_answer_message(error, false),
          unexpected_service_answer_message(error, true)};
}

std::mutex& run_mutex() {
  static std::mutex mutex;
  return mutex;
}

std::mutex& backoff_mutex() {
  static std::mutex mutex;
  return mutex;
}

RetryBackoff& backoff_setting() {
  static RetryBackoff backoff;
  return backoff;
}

enum class RowEnd { Confirmed, Failed, Neither, NotDue };

struct RunCounts {
  int64_t processed = 0;
  int64_t confirmed = 0;
  int64_t failed = 0;
  int64_t status_synced = 0;
  int64_t quotes_synced = 0;
};

// ---- the row steps that write, each under the core lock ----

// A terminal failure: the row fails, and its recipient when still waiting.
RowEnd fail_outbox_entry(db::Connection& db, const OutboxEntry& row, const std::string& message) {
  try {
    record_outbox_attempt(db, row.id, message, true);
  } catch (const CoreError&) {
  }
  if (row.rfq_recipient_id) {
    try {
      mark_recipient_failed(db, *row.rfq_recipient_id, message);
    } catch (const CoreError&) {
    }
  }
  return RowEnd::Failed;
}

// A retriable failure: one attempt counted; the attempt that fails the row
// fails a waiting recipient too and counts the row as failed. `row` was read
// under the same lock, so its count is the stored one.
RowEnd retry_outbox_entry(db::Connection& db, const OutboxEntry& row, const AttemptText& text) {
  const std::string& message = row.attempts + 1 >= kMaxOutboxAttempts ? text.last : text.pending;
  std::string state;
  try {
    state = record_outbox_attempt(db, row.id, message, false);
  } catch (const CoreError&) {
    return RowEnd::Neither;
  }
  if (state != kOutboxFailed) return RowEnd::Neither;
  if (row.rfq_recipient_id) {
    try {
      mark_recipient_failed(db, *row.rfq_recipient_id, message);
    } catch (const CoreError&) {
    }
  }
  return RowEnd::Failed;
}

// The row when it is still pending; a row abandoned while the lock was let
// go is not touched again by this run. With `queued_payload`, also only while
// it still carries that payload: a row sent again meanwhile was queued afresh
// and is the next run's to deliver.
std::optional<OutboxEntry> pending_row(db::Connection& db, int64_t id,
                                       const std::string* queued_payload = nullptr) {
  std::optional<OutboxEntry> row = load_outbox_entry(db, id);
  if (!row || !is_pending_outbox_state(row->state)) return std::nullopt;
  if (queued_payload && row->payload_json != *queued_payload) return std::nullopt;
  return row;
}

// Whether a row with failed attempts has waited out its back-off.
bool due_now(db::Connection& db, const OutboxEntry& row) {
  if (row.attempts <= 0) return true;
  std::optional<int64_t> waited =
      db.query_row(
            "SELECT CAST(strftime('%s', 'now') AS INTEGER) - CAST(strftime('%s', updated_at) AS "
            "INTEGER) FROM dispatch_outbox WHERE id = ?1",
            [](const db::Statement& r) { return r.get_opt_int64(0); }, row.id)
          .value_or(std::nullopt);
  if (!waited) return true;
  return *waited >= retry_wait(dispatch_retry_backoff(), row.attempts).count();
}

Json job_of(const Json& payload) {
  if (!payload.is_object()) return Json();
  auto it = payload.find("job");
  return it == payload.end() ? Json() : *it;
}

service::JobCreateRequest create_request(const OutboxEntry& row, const Json& payload) {
  const Json job = job_of(payload);
  service::JobCreateRequest request;
  request.vendor_id = json::get_i64(job, "vendor_id").value_or(0);
  request.kind = json::get_string(job, "kind").value_or("");
  request.ref = json::get_string(job, "ref").value_or("");
  request.client_ref = row.client_ref;
  if (job.is_object()) {
    if (auto it = job.find("details"); it != job.end()) request.details = *it;
  }
  return request;
}

// "Requested" for the kinds that ask the vendor first, else "Sent".
std::string_view recorded_status_word(const Json& payload) {
  std::optional<std::string> kind = json::get_string(job_of(payload), "kind");
  return kind && (*kind == "enquiry" || *kind == "hire") ? "Requested" : "Sent";
}

RowEnd creation_failed(db::Connection& db, const OutboxEntry& row, const ServiceError& error) {
  if (error.kind == ServiceError::Kind::Unreachable) {
    return retry_outbox_entry(
        db, row, unreachable_text(kCreateUnreachable, "The licence service could not be reached"));
  }
  if (error.kind == ServiceError::Kind::Api) {
    if (error.status == 403 && error.code == "vendor_not_approved") {
      return fail_outbox_entry(db, row, kVendorNotApproved);
    }
    if (error.status == 404 && error.code == "not_found") {
      try {
        db.execute(
            "UPDATE dispatch_outbox SET last_error = ?1, updated_at = datetime('now') WHERE id = "
            "?2",
            kNoDispatchRoute, row.id);
      } catch (const CoreError&) {
      }
      return RowEnd::Neither;
    }
    if (error.status == 404 && error.code == "vendor_not_found") {
      return fail_outbox_entry(db, row, error.message);
    }
  }
  return retry_outbox_entry(db, row, answer_text(error));
}

RowEnd upload_failed(db::Connection& db, const OutboxEntry& row, const ServiceError& error) {
  if (error.kind == ServiceError::Kind::Unreachable) {
    return retry_outbox_entry(
        db, row,
        unreachable_text(kUploadUnreachable,
                         "The licence service could not be reached while sending the pack file"));
  }
  if (error.kind == ServiceError::Kind::Api && error.status == 409) {
    return fail_outbox_entry(db, row, error.message);
  }
  return retry_outbox_entry(db, row, answer_text(error));
}

// The packet PDF to upload, or the row's terminal failure.
struct PackFile {
  std::optional<std::string> bytes;
  std::string failure;
};

// Only the row's own packet PDF is ever sent, and only as it was queued: the
// asset the row names must be an exported PDF of the packet the row's
// recipient belongs to, and the file's SHA-256 the one queued with the row.
// A row naming another file of the exports folder (an invoice, another
// packet's PDF) or queued with no hash sends nothing.
PackFile read_pack_file(CoreState& core, const OutboxEntry& row, const Json& payload) {
  std::optional<int64_t> asset_id = json::get_i64(payload, "pack_asset_id");
  if (!asset_id) return {std::nullopt, kNoPackReference};
  std::optional<std::optional<std::string>> path;
  try {
    std::optional<rfq::RfqRecipient> recipient;
    if (row.rfq_recipient_id) recipient = rfq::load_rfq_recipient(core.db, *row.rfq_recipient_id);
    if (recipient) {
      path = core.db.query_row(
          "SELECT path FROM assets WHERE id = ?1 AND kind = 'rfq_pdf' AND owner_type = "
          "'rfq_packet' AND owner_id = ?2",
          [](const db::Statement& r) { return r.get_opt_text(0); }, *asset_id,
          recipient->rfq_packet_id);
    }
  } catch (const CoreError& e) {
    return {std::nullopt, e.display()};
  }
  std::optional<std::string> queued = json::get_string(payload, "pack_sha256");
  if (!path || !*path || !queued || !core.workspace_dir) return {std::nullopt, kPdfMissing};
  // Only a PDF in the exports folder is ever read and sent.
  std::optional<std::string> bytes = exports::read_exported_pdf(*core.workspace_dir, **path);
  if (!bytes) return {std::nullopt, kPdfMissing};
  if (sha256_hex(*bytes) != *queued) return {std::nullopt, kPdfChanged};
  return {std::move(bytes), {}};
}

// The pack file is on the service: the recipient is recorded as sent.
RowEnd confirm_row(db::Connection& db, const OutboxEntry& row, const Json& payload,
                   const std::string& job_id) {
  std::string_view word = recorded_status_word(payload);
  if (!row.rfq_recipient_id) {
    try {
      confirm_outbox_row(db, row.id, word);
    } catch (const CoreError&) {
    }
    return RowEnd::Confirmed;
  }
  std::optional<rfq::RfqRecipient> recipient;
  try {
    recipient = rfq::load_rfq_recipient(db, *row.rfq_recipient_id);
  } catch (const CoreError&) {
  }
  if (!recipient) {
    try {
      record_outbox_attempt(db, row.id, kRecipientGone, true);
    } catch (const CoreError&) {
    }
    return RowEnd::Failed;
  }
  try {
    confirm_live_dispatch(db, recipient->rfq_packet_id, recipient->id, job_id, row.client_ref,
                          json::get_i64(payload, "fee_minor"));
  } catch (const CoreError& e) {
    // A refusal repeats on every run until the recipient is set back: the
    // fifth attempt ends it as a failure like any other retried one.
    return retry_outbox_entry(db, row, {e.display(), e.display()});
  }
  try {
    confirm_outbox_row(db, row.id, word);
  } catch (const CoreError&) {
  }
  return RowEnd::Confirmed;
}

// One pending row, from job creation (when the row has no job yet) to the
// confirmation. The row is claimed for this program first, inside the write
// transaction that reads it as pending, so that another program running the
// outbox leaves it alone; the claim is let go with the row's outcome. Each
// service call is made with the lock let go; each step after one re-reads the
// row inside the write transaction that records its outcome.
RowEnd send_row(SharedCore& shared, const service::ServiceConnection& link,
                const frame::RowClaimer& me, int64_t row_id) {
  struct Start {
    OutboxEntry row;
    Json payload;
  };
  std::optional<Start> start =
      shared.with_write_transaction([&](CoreState& c) -> std::optional<Start> {
        std::optional<OutboxEntry> row = pending_row(c.db, row_id);
        if (!row || !due_now(c.db, *row)) return std::nullopt;
        if (!claim_outbox_row(c.db, row_id, me)) return std::nullopt;
        Json payload = json::parse_text(row->payload_json);
        return Start{std::move(*row), std::move(payload)};
      });
  if (!start) return RowEnd::NotDue;
  const Json& payload = start->payload;
  const std::string queued = start->row.payload_json;
  // A step that ends the row lets go of the claim in its own transaction.
  auto step = [&](auto&& fn) {
    return shared.with_write_transaction([&](CoreState& c) {
      auto end = fn(c);
      if (end) release_outbox_claim(c.db, row_id, me);
      return end;
    });
  };

  std::string job_id;
  if (start->row.service_job_id) {
    job_id = *start->row.service_job_id;
  } else {
    service::ServiceResult<service::CreateBody> created = service::create_service_job(
        link.context, link.credentials, create_request(start->row, payload));
    auto ended = step([&](CoreState& c) -> std::optional<RowEnd> {
      std::optional<OutboxEntry> row = pending_row(c.db, row_id, &queued);
      if (const auto* failure = std::get_if<ServiceError>(&created)) {
        if (!row) return RowEnd::Neither;
        return creation_failed(c.db, *row, *failure);
      }
      job_id = text::int_to_text(std::get<service::CreateBody>(created).job.id);
      try {
        if (!row) {
          // Abandoned meanwhile: the job exists all the same, and a later
          // send of this recipient goes straight to the upload.
          c.db.execute(
              "UPDATE dispatch_outbox SET service_job_id = ?1 WHERE id = ?2 AND service_job_id "
              "IS NULL",
              job_id, row_id);
          return RowEnd::Neither;
        }
        c.db.execute(
            "UPDATE dispatch_outbox SET service_job_id = ?1, state = 'sending', updated_at = "
            "datetime('now') WHERE id = ?2",
            job_id, row_id);
      } catch (const CoreError&) {
      }
      return std::nullopt;
    });
    if (ended) return *ended;
  }

  std::string pdf;
  auto ended = step([&](CoreState& c) -> std::optional<RowEnd> {
    std::optional<OutboxEntry> row = pending_row(c.db, row_id, &queued);
    if (!row) return RowEnd::Neither;
    PackFile file = read_pack_file(c, *row, payload);
    if (!file.bytes) return fail_outbox_entry(c.db, *row, file.failure);
    pdf = std::move(*file.bytes);
    return std::nullopt;
  });
  if (ended) return *ended;

  service::ServiceResult<service::PackFileAck> uploaded =
      service::upload_pack_file(link.context, link.credentials, job_id, pdf);
  return *step([&](CoreState& c) -> std::optional<RowEnd> {
    std::optional<OutboxEntry> row = pending_row(c.db, row_id, &queued);
    if (!row) return RowEnd::Neither;
    if (const auto* failure = std::get_if<ServiceError>(&uploaded)) {
      return upload_failed(c.db, *row, *failure);
    }
    return confirm_row(c.db, *row, payload, job_id);
  });
}

// Every recipient with a sync row whose job the service lists is brought into step.
void sync_known_jobs(SharedCore& shared, const service::ServiceConnection& link,
                     RunCounts& counts) {
  service::ServiceResult<service::ListBody> listed =
      service::list_service_jobs(link.context, link.credentials);
  if (std::holds_alternative<ServiceError>(listed)) return;
  std::map<std::string, const service::ServiceJob*> by_id;
  for (const service::ServiceJob& job : std::get<service::ListBody>(listed).jobs) {
    by_id[text::int_to_text(job.id)] = &job;  // the later of two jobs with one id wins
  }
  std::vector<int64_t> recipients;
  try {
    recipients = shared.with_lock([](CoreState& c) {
      return c.db.query_rows(
          "SELECT rfq_recipient_id FROM job_sync_state ORDER BY rfq_recipient_id",
          [](const db::Statement& r) { return r.get_int64(0); });
    });
  } catch (const CoreError&) {
    return;
  }
  for (int64_t recipient_id : recipients) {
    try {
      shared.with_write_transaction([&](CoreState& c) {
        std::optional<JobSyncState> sync = load_job_sync_state(c.db, recipient_id);
        if (!sync) return;
        auto job = by_id.find(sync->service_job_id);
        if (job == by_id.end()) return;
        JobSyncOutcome outcome = sync_service_job(c.db, recipient_id, job_sync_input(*job->second));
        counts.status_synced += outcome.status_synced ? 1 : 0;
        counts.quotes_synced += outcome.quote_synced ? 1 : 0;
      });
    } catch (const CoreError&) {
    }
  }
}

Json summary_under_lock(SharedCore& shared, const RunCounts& counts,
                        std::optional<std::string> note) {
  return shared.with_lock([&](CoreState& c) {
    return dispatch_run_summary(c.db, counts.processed, counts.confirmed, counts.failed,
                                counts.status_synced, counts.quotes_synced, std::move(note));
  });
}

}  // namespace

std::chrono::seconds retry_wait(const RetryBackoff& backoff, int64_t failed_attempts) {
  std::chrono::seconds wait = backoff.first;
  for (int64_t i = 1; i < failed_attempts && wait < backoff.longest; ++i) wait *= 2;
  return std::min(wait, backoff.longest);
}

RetryBackoff dispatch_retry_backoff() {
  std::lock_guard lock(backoff_mutex());
  return backoff_setting();
}

void set_dispatch_retry_backoff(RetryBackoff backoff) {
  std::lock_guard lock(backoff_mutex());
  backoff_setting() = backoff;
}

Json dispatch_run_summary(db::Connection& db, int64_t processed, int64_t confirmed, int64_t failed,
                          int64_t status_synced, int64_t quotes_synced,
                          std::optional<std::string> note) {
  int64_t still_queued = 0;
  try {
    still_queued = static_cast<int64_t>(list_pending_outbox(db).size());
  } catch (const CoreError&) {
  }
  return Json{{"processed", processed},
              {"confirmed", confirmed},
              {"failed", failed},
              {"still_queued", still_queued},
              {"status_synced", status_synced},
              {"quotes_synced", quotes_synced},
              {"note", note ? Json(*note) : Json(nullptr)}};
}

std::string unexpected_service_answer_message(const ServiceError& error, bool last) {
  switch (error.kind) {
    case ServiceError::Kind::Unreachable:
      return last ? "The licence service could not be reached" + after_last_attempt()
                  : kCreateUnreachable;
    case ServiceError::Kind::Api:
      return error.message;
    case ServiceError::Kind::Protocol:
      break;
  }
  std::string cause = "The licence service answered unexpectedly (" + error.message + ")";
  return last ? cause + after_last_attempt() : cause + " — the send stays queued and will retry.";
}

void confirm_live_dispatch(db::Connection& db, int64_t packet_id, int64_t recipient_id,
                           std::string_view service_job_id, std::string_view client_ref,
                           std::optional<int64_t> fee_minor) {
  std::optional<rfq::RfqPacket> packet = rfq::load_rfq_packet(db, packet_id);
  if (!packet) throw CoreError::not_found("RFQ packet", packet_id);
  if (!packet->pdf_asset_id) {
    throw CoreError::validation(packet->packet_no +
                                " has no exported PDF yet — a dispatch hands off that exported "
                                "file, so there is nothing to confirm.");
  }
  std::optional<rfq::RfqRecipient> recipient = rfq::load_rfq_recipient(db, recipient_id);
  if (!recipient) throw CoreError::not_found("RFQ recipient", recipient_id);
  if (recipient->rfq_packet_id != packet_id) {
    throw CoreError::validation("that recipient does not belong to this packet");
  }
  if (recipient->status != rfq::kRecipientQueued) {
    throw CoreError::validation(recipient->vendor_name_snapshot + " is \"" + recipient->status +
                                "\" — a live dispatch can only be confirmed for a recipient "
                                "waiting in the dispatch queue");
  }
  std::optional<lab::TechPackVersion> version = lab::load_tech_pack_version(db, packet->version_id);
  if (!version) throw CoreError::not_found("tech pack version", packet->version_id);

  db.execute(
      "UPDATE rfq_recipients SET status = 'sent', sent_at = datetime('now'), fee_minor = ?1, "
      "currency = ?2, external_job_id = ?3, external_ref = ?4, error = NULL, updated_at = "
      "datetime('now') WHERE id = ?5",
      fee_minor, packet->currency, service_job_id, client_ref, recipient_id);
  rfq::insert_rfq_dispatch_event(db, packet_id, recipient_id, "dispatch_confirmed",
                                 rfq::kRecipientSent,
                                 Json{{"vendor_name", recipient->vendor_name_snapshot},
                                      {"fee_minor", rfq::or_null(fee_minor)},
                                      {"currency", rfq::or_null(packet->currency)},
                                      {"mode", "live_dispatch"},
                                      {"service_job_id", service_job_id},
                                      {"client_ref", client_ref}},
                                 std::nullopt);
  rfq::update_rfq_packet_status(db, packet_id);
  lab::insert_tech_pack_revision(
      db, packet->tech_pack_id, version->version_label, lab::RevisionEvent::RfqSent,
      "RFQ " + packet->packet_no + " dispatched live to " + recipient->vendor_name_snapshot +
          " through the licence service (job " + std::string(service_job_id) + ")",
      packet->version_id,
      Json{{"packet_id", packet_id},
           {"packet_no", packet->packet_no},
           {"recipient_ids", Json::array({recipient_id})},
           {"service_job_id", service_job_id},
           {"actor_id", nullptr}});
}

Json run_dispatch_outbox(SharedCore& shared) {
  std::lock_guard one_run(run_mutex());
  RunCounts counts;
  std::optional<service::ServiceConnection> link;
  std::optional<frame::RowClaimer> me;
  std::vector<int64_t> pending;
  std::optional<std::string> unread;
  try {
    shared.with_lock([&](CoreState& c) {
      me.emplace(c);
      link = service::service_connection(c);
      if (!link) return;
      for (const OutboxEntry& row : list_pending_outbox(c.db)) pending.push_back(row.id);
    });
  } catch (const CoreError& e) {
    unread = e.display();
  }
  if (!link) return summary_under_lock(shared, counts, kNoServiceConnectionNote);
  if (unread) return summary_under_lock(shared, counts, unread);
  for (int64_t row_id : pending) {
    RowEnd end = RowEnd::Neither;
    try {
      end = send_row(shared, *link, *me, row_id);
    } catch (const CoreError&) {
      // A step that failed before any outcome: the row stays as it was, and
      // free for the next run of any program.
      try {
        shared.with_write_transaction(
            [&](CoreState& c) { release_outbox_claim(c.db, row_id, *me); });
      } catch (const CoreError&) {
      }
    }
    if (end == RowEnd::NotDue) continue;
    ++counts.processed;
    if (end == RowEnd::Confirmed) ++counts.confirmed;
    if (end == RowEnd::Failed) ++counts.failed;
  }
  sync_known_jobs(shared, *link, counts);
  return summary_under_lock(shared, counts, std::nullopt);
}

ApiReply handle_post_dispatch_sync(SharedCore& shared) {
  Json summary = run_dispatch_outbox(shared);
  return shared.with_lock([&](CoreState& c) {
    std::vector<Json> outbox = list_dispatch_outbox(c.db);
    json::StreamWriter out;
    out.begin_object();
    out.key("dispatch").value(summary);
    out.key("outbox").begin_array();
    for (const Json& row : outbox) out.value(row);
    out.end_array();
    out.end_object();
    return ok_text_reply(out.take());
  });
}

}  // namespace loomaris::dispatch
