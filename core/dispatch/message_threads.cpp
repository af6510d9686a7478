/*
 * Serves a recipient's message thread from the licence service, for reading and for posting. Both
 * handlers settle the recipient and the connection under the core lock, then call the service with
 * the lock let go. A read takes the lock a second time to mirror the thread position and the job's
 * state into the database, and answers from what the service sent. A post mirrors nothing and only
 * returns the created message.
 */
#include "dispatch/message_threads.hpp"

#include <algorithm>

#include "base/request_readers.hpp"
#include "db/without_waiting.hpp"
#include "dispatch/job_sync.hpp"
#include "dispatch/outbox.hpp"
#include "json/stream_writer.hpp"
#include "people/guards.hpp"
#include "rfq/events.hpp"
#include "service/dispatch_endpoints.hpp"
#include "service/service_json.hpp"
#include "service/service_reply.hpp"

namespace loomaris::dispatch {

namespace {

CoreError no_connection_error() {
  return CoreError::service(503, "service_unconfigured",
                            "This build has no licence-service connection.");
}

// What a request has once its recipient and connection are settled.
struct ThreadTarget {
  DispatchedRecipient dispatched;
  // Empty when there is no connection; the handlers test it before use, after the recipient
  // checks, so an unknown recipient is reported ahead of a missing connection.
  std::optional<service::ServiceConnection> link;
};

ThreadTarget thread_target(CoreState& core, int64_t packet_id, int64_t recipient_id) {
  DispatchedRecipient dispatched = require_dispatched_recipient(core.db, packet_id, recipient_id);
  return ThreadTarget{std::move(dispatched), service::service_connection(core)};
}

std::string thread_reply_text(const std::string& service_job_id,
                              const service::ServiceJobThread& thread) {
  json::StreamWriter out;
  out.begin_object();
  out.key("job");
  service::write_service_job(out, thread.job);
  out.key("messages").begin_array();
  for (const service::ServiceMessage& m : thread.messages) service::write_service_message(out, m);
  out.end_array();
  out.key("service_job_id").value(service_job_id);
  out.end_object();
  return out.take();
}

}  // namespace

DispatchedRecipient require_dispatched_recipient(db::Connection& db, int64_t packet_id,
                                                 int64_t recipient_id) {
  std::optional<rfq::RfqRecipient> recipient = rfq::load_rfq_recipient(db, recipient_id);
  // A recipient of another packet is answered like a missing one, so both ids in the path must
  // belong together.
  if (!recipient || recipient->rfq_packet_id != packet_id) {
    throw CoreError::not_found("RFQ recipient", recipient_id);
  }
  if (!recipient->external_job_id) {
    throw CoreError::refusal(CoreErrorKind::NotFound,
                             "This recipient has not been dispatched to the licence service, so "
                             "there is no service thread yet.",
                             "not_dispatched");
  }
  // Copied out first, because the next line moves the whole recipient away, its external_job_id
  // included.
  std::string job_id = *recipient->external_job_id;
  return DispatchedRecipient{std::move(*recipient), std::move(job_id)};
}

void mirror_thread_position(db::Connection& db, const rfq::RfqRecipient& recipient,
                            const std::vector<service::ServiceMessage>& messages) {
  std::optional<JobSyncState> sync = load_job_sync_state(db, recipient.id);
  // Without a sync row the position could not be kept, and the event below would be recorded again
  // on each read.
  if (!sync) return;
  const int64_t stored = sync->last_message_id.value_or(0);
  std::optional<int64_t> newest_vendor = service::max_vendor_message_id(messages);
  // One event covers all new vendor messages. With 12 stored and vendor messages 13 and 15
  // arriving, a single event names 15. If the only newer message is our own 14, there is no event,
  // but the position still moves to 14.
  if (newest_vendor && *newest_vendor > stored) {
    rfq::insert_rfq_dispatch_event(db, recipient.rfq_packet_id, recipient.id, "message_synced",
                                   recipient.status,
                                   Json{{"vendor_name", recipient.vendor_name_snapshot},
                                        {"service_job_id", sync->service_job_id},
                                        {"latest_vendor_message_id", *newest_vendor}},
                                   std::nullopt);
  }
  if (messages.empty()) return;
  // Searches for the highest id instead of taking the last message, so the order of the list does
  // not matter. The list must not be empty here, as the iterator is dereferenced.
  int64_t highest =
      std::max_element(messages.begin(), messages.end(), [](const auto& a, const auto& b) {
        return a.id < b.id;
      })->id;
  // The position only moves forward; going back would report old vendor messages as new.
  if (highest > stored) {
    db.execute("UPDATE job_sync_state SET last_message_id = ?1 WHERE rfq_recipient_id = ?2",
               highest, recipient.id);
  }
}

namespace {

// The thread's position and the service job's state, each kept on its own
// when it can be: one that fails (another program's write lock held, the
// recipient moved while the lock was let go) leaves the other.
void mirror_thread(db::Connection& db, int64_t recipient_id,
                   const service::ServiceJobThread& thread) {
  // keep_if_free swallows only the busy failure and rethrows others after undoing its part.
  // Catching them here lets the second part run and the fetched thread still be answered.
  try {
    db::keep_if_free(db, [&] {
      // Loaded again because the recipient may have changed or gone while the service was being
      // asked.
      if (auto now = rfq::load_rfq_recipient(db, recipient_id)) {
        mirror_thread_position(db, *now, thread.messages);
      }
    });
  } catch (const CoreError&) {
  }
  try {
    // sync_service_job opens no transaction itself; the one from keep_if_free makes its writes
    // stand or fall together.
    db::keep_if_free(db, [&] { sync_service_job(db, recipient_id, job_sync_input(thread.job)); });
  } catch (const CoreError&) {
  }
}

}  // namespace

ApiReply handle_get_rfq_packets_recipients_thread(SharedCore& shared, RouteRequest& request) {
  const int64_t packet_id = parse_path_id(request.seg(1));
  const int64_t recipient_id = parse_path_id(request.seg(3));
  ThreadTarget target =
      shared.with_lock([&](CoreState& c) { return thread_target(c, packet_id, recipient_id); });
  if (!target.link) throw no_connection_error();

  // Called without the core lock, so a slow service does not hold up other requests. A failure is
  // thrown before anything has been mirrored.
  service::ServiceResult<service::ServiceJobThread> fetched = service::get_service_job_thread(
      target.link->context, target.link->credentials, target.dispatched.service_job_id);
  if (const auto* failure = std::get_if<service::ServiceError>(&fetched)) {
    throw service::service_failure(*failure);
  }
  // Refers into fetched, which must therefore live until the reply is written.
  const service::ServiceJobThread& thread = std::get<service::ServiceJobThread>(fetched);

  // Mirrored only while no other program holds the write lock: a thread read
  // never waits for it, and the next read mirrors what this one could not.
  shared.with_lock([&](CoreState& c) {
    db::without_waiting(c.db, [&] { mirror_thread(c.db, recipient_id, thread); });
  });
  // Built from the fetched thread and not from the database, so the reply is the same whether or
  // not the mirroring was kept.
  return ok_text_reply(thread_reply_text(target.dispatched.service_job_id, thread));
}

ApiReply handle_post_rfq_packets_recipients_thread(SharedCore& shared, RouteRequest& request) {
  const int64_t packet_id = parse_path_id(request.seg(1));
  const int64_t recipient_id = parse_path_id(request.seg(3));
  std::optional<Json> body = request.take_body();
  std::string text;
  ThreadTarget target = shared.with_lock([&](CoreState& c) {
    // The edit check comes before the text and the recipient are looked at, so a caller it turns
    // away learns nothing about either.
    people::check_tech_pack_edit(c.db, body);
    text = require_text_field(require_body_object(body), "body");
    return thread_target(c, packet_id, recipient_id);
  });
  if (!target.link) throw no_connection_error();

  // Nothing is stored here for the new message; a later read of the thread moves the position past
  // it.
  service::ServiceResult<service::ServiceMessage> posted = service::post_service_job_message(
      target.link->context, target.link->credentials, target.dispatched.service_job_id, text);
  if (const auto* failure = std::get_if<service::ServiceError>(&posted)) {
    throw service::service_failure(*failure);
  }
  json::StreamWriter out;
  out.begin_object();
  out.key("message");
  service::write_service_message(out, std::get<service::ServiceMessage>(posted));
  out.end_object();
  ApiReply reply = ok_text_reply(out.take());
  reply.status = 201;
  return reply;
}

}  // namespace loomaris::dispatch
