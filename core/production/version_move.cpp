/*
 * Moves a production order to another issued version of the same tech pack. The handler checks the
 * order, the actor and the target version, then loads both snapshots and lets plan_version_move
 * work out, without touching the database, which colourway id each quantity row gets and what
 * stands in the way. A plan with problems ends in a refusal that lists them all. Otherwise one
 * transaction rewrites the rows, the order's version and the audit log.
 */
#include "production/version_move.hpp"

#include <algorithm>

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "lab/packs.hpp"
#include "people/audit.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"
#include "production/order_status.hpp"
#include "production/order_views.hpp"
#include "text/number_text.hpp"

namespace loomaris::production {

namespace {

// The snapshot's array `member`, or none when it is missing or no array.
const Json* snapshot_array(const Json& snapshot, std::string_view member) {
  // A snapshot that is no object counts as having no such array. The pointer returned leads into
  // the snapshot and is valid only as long as the snapshot is.
  if (!snapshot.is_object()) return nullptr;
  auto it = snapshot.find(member);
  return it != snapshot.end() && it->is_array() ? &*it : nullptr;
}

// The name of the first colourway object with this id; none without a text name.
std::optional<std::string> colourway_name_by_id(const Json& snapshot, int64_t id) {
  const Json* colourways = snapshot_array(snapshot, "colourways");
  if (!colourways) return std::nullopt;
  for (const auto& element : *colourways) {
    // An element without an id gives none, which never equals a number, so it is skipped.
    if (!element.is_object() || json::get_i64(element, "id") != id) continue;
    // The first match settles it even when its name is missing; later elements with the same id
    // are not tried.
    return json::get_string(element, "name");
  }
  return std::nullopt;
}

// (id, name) of the colourway objects with both, in snapshot order.
std::vector<std::pair<int64_t, std::string>> collect_json_id_names(const Json& snapshot) {
  std::vector<std::pair<int64_t, std::string>> out;
  if (const Json* colourways = snapshot_array(snapshot, "colourways")) {
    for (const auto& element : *colourways) {
      auto id = json::get_i64(element, "id");
      auto name = json::get_string(element, "name");
      // Snapshot order matters: when two target colourways share a name, plan_version_move takes
      // the first.
      if (id && name) out.emplace_back(*id, std::move(*name));
    }
  }
  return out;
}

// The size labels of the snapshot, leaving out elements that are not text. A missing size_set
// gives an empty list, and then each quantity row becomes a problem in the plan.
std::vector<std::string> collect_size_set(const Json& snapshot) {
  std::vector<std::string> out;
  if (const Json* sizes = snapshot_array(snapshot, "size_set")) {
    for (const auto& element : *sizes) {
      if (element.is_string()) out.push_back(element.get<std::string>());
    }
  }
  return out;
}

// Problems a and b become "a; b"; an empty list gives an empty text.
std::string join_problems(const std::vector<std::string>& problems) {
  std::string out;
  for (const auto& problem : problems) {
    if (!out.empty()) out += "; ";
    out += problem;
  }
  return out;
}

}  // namespace

// Matches colourways by name, since an id is looked up in its own snapshot: row 5 with colourway
// 12, named Navy in the current one, gives the pair (5, 31) when the target's Navy has id 31. It
// goes through all rows instead of stopping at the first problem, so the caller can report
// everything at once.
VersionMovePlan plan_version_move(const Json& current_snapshot, const Json& target_snapshot,
                                  std::string_view target_label,
                                  const std::vector<ProductionQuantity>& rows) {
  const auto target_colourways = collect_json_id_names(target_snapshot);
  const auto target_sizes = collect_size_set(target_snapshot);
  const std::string in_target = " is not in " + std::string(target_label);
  VersionMovePlan plan;
  for (const auto& row : rows) {
    if (row.colourway_id) {
      auto name = colourway_name_by_id(current_snapshot, *row.colourway_id);
      // A colourway whose name the current snapshot lacks cannot be matched, so it takes the end
      // iterator and is reported by id, as in "colourway #12 is not in V3".
      const auto match = !name
                             ? target_colourways.end()
                             : std::find_if(target_colourways.begin(), target_colourways.end(),
                                            [&](const auto& pair) { return pair.second == *name; });
      if (match != target_colourways.end()) {
        plan.remap.emplace_back(row.id, match->first);
      } else {
        plan.problems.push_back(
            "colourway " + (name ? *name : "#" + text::int_to_text(*row.colourway_id)) + in_target);
      }
    }
    // Runs for rows without a colourway and after a colourway problem too, so one row can add two
    // problems.
    if (std::find(target_sizes.begin(), target_sizes.end(), row.size_label) == target_sizes.end()) {
      plan.problems.push_back("size " + row.size_label + in_target + "'s size set");
    }
  }
  return plan;
}

ApiReply handle_post_production_orders_version(CoreState& core, std::string_view id_segment,
                                               const std::optional<Json>& body) {
  const int64_t id = parse_path_id(id_segment);
  const Json& obj = require_body_object(body);
  const int64_t version_id = require_int_field(obj, "version_id");
  people::require_module_on(core, "production");
  const std::optional<int64_t> actor_id = actor_id_of(body);
  db::Connection& db = core.db;

  auto order = load_production_order(db, id);
  if (!order) throw CoreError::not_found("production order", id);
  // Comes before the target version is looked up, so an actor without the right learns nothing
  // about it. The user returned supplies the id for the audit row.
  const people::User actor = people::check_production_version_move(db, actor_id);
  refuse_settled_order(order->order_no, order->status, "its paper is settled");
  auto target = lab::load_tech_pack_version(db, version_id);
  if (!target) throw CoreError::not_found("tech pack version", version_id);
  if (target->tech_pack_id != order->tech_pack_id) {
    throw CoreError::validation("that version belongs to a different tech pack");
  }
  // A version counts as frozen once issued_at is set; one without it is refused as a draft.
  if (!target->issued_at) {
    throw CoreError::validation(target->version_label +
                                " is still a working draft — an order moves only to a frozen "
                                "version");
  }
  if (version_id == order->version_id) {
    throw CoreError::validation("the order already works from that version");
  }
  // Both snapshots are read under the order's own pack, which the check above has shown to be the
  // target's pack too.
  const auto current = require_version_with_snapshot(db, order->tech_pack_id, order->version_id);
  const auto frozen = require_version_with_snapshot(db, order->tech_pack_id, version_id);
  const VersionMovePlan plan = plan_version_move(
      current.snapshot, frozen.snapshot, target->version_label, load_production_quantities(db, id));
  // Stops before the transaction begins, so a refused move has written nothing.
  if (!plan.problems.empty()) {
    throw CoreError::validation("the order cannot move to " + target->version_label + " — " +
                                join_problems(plan.problems));
  }

  return db::in_one_transaction(db, [&] {
    // The pair holds the row first and the colourway second, while the statement binds the
    // colourway as ?1.
    for (const auto& [row_id, colourway_id] : plan.remap) {
      db.execute("UPDATE production_quantities SET colourway_id = ?1 WHERE id = ?2", colourway_id,
                 row_id);
    }
    db.execute(
        "UPDATE production_orders SET version_id = ?1, updated_at = datetime('now') WHERE id = ?2",
        version_id, id);
    // The order was loaded before the update, so its version_id is still the one it moved from.
    // The audit row is written in the same transaction as the move.
    people::insert_audit_log(db, actor.id, "production.version_moved",
                             Json{{"from_version_id", order->version_id},
                                  {"order_no", order->order_no},
                                  {"production_order_id", id},
                                  {"to_version_id", version_id},
                                  {"to_version_label", target->version_label}});
    return respond_with_production_order(core, id, 200);
  });
}

}  // namespace loomaris::production
