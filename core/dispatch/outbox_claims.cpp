/*
 * Sets and clears claimed_by on outbox rows by compare and set: the claim is read, judged by the
 * RowClaimer, then replaced only if unchanged.
 */
#include "dispatch/outbox_claims.hpp"

#include <optional>
#include <string>

namespace loomaris::dispatch {

bool claim_outbox_row(db::Connection& db, int64_t id, const frame::RowClaimer& me) {
  // The outer optional is empty when no pending row matches, the inner when nobody holds it.
  std::optional<std::optional<std::string>> claim = db.query_row(
      "SELECT claimed_by FROM dispatch_outbox WHERE id = ?1 AND state IN ('queued', 'sending')",
      [](const db::Statement& r) { return r.get_opt_text(0); }, id);
  if (!claim || me.held_by_another(*claim)) return false;
  // IS also matches NULL, which = would not, so an unclaimed row can be taken.
  return db.execute(
             "UPDATE dispatch_outbox SET claimed_by = ?1 WHERE id = ?2 AND state IN ('queued', "
             "'sending') AND claimed_by IS ?3",
             me.name(), id, *claim) == 1;
}

void release_outbox_claim(db::Connection& db, int64_t id, const frame::RowClaimer& me) {
  db.execute("UPDATE dispatch_outbox SET claimed_by = NULL WHERE id = ?1 AND claimed_by = ?2", id,
             me.name());
}

}  // namespace loomaris::dispatch
