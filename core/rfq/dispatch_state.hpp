// What the packet view and the packet edit need to know of a recipient's
// sending, which dispatch (above rfq: it uses rfq) owns. Dispatch answers
// through these hooks, wired by the router layer; rfq reads none of its tables.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/upward_hook.hpp"
#include "db/sqlite.hpp"

namespace loomaris::rfq {

// The recipient's latest outbox row as the view shows it.
struct RecipientOutbox {
  std::string state;
  int64_t attempts = 0;
  std::optional<std::string> last_error;
  std::optional<std::string> service_job_id;
  std::optional<std::string> confirmed_at;
};

// The recipient's job synchronisation with the maker's service.
struct RecipientSync {
  std::optional<std::string> last_status;
  std::optional<int64_t> last_message_id;
  std::optional<std::string> last_synced_at;
};

// Either part is none when the recipient has no such row.
struct RecipientDispatch {
  std::optional<RecipientOutbox> outbox;
  std::optional<RecipientSync> sync;
};

// The recipient's dispatch state, by recipient id.
inline constinit UpwardHook<RecipientDispatch(db::Connection&, int64_t)> recipient_dispatch{
    "the recipient's dispatch state"};

// Whether a dispatch of one of the packet's recipients is queued or being
// sent, by packet id: its payload carries the packet as it was.
inline constinit UpwardHook<bool(db::Connection&, int64_t)> packet_dispatch_under_way{
    "the packet's dispatch under way"};

}  // namespace loomaris::rfq
