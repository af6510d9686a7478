/*
 * Hands back the body's actor once both checks pass; unlike the create and edit handlers, it does
 * not itself demand a body.
 */
#include "rnd/lab_change.hpp"

#include "base/request_readers.hpp"
#include "people/guards.hpp"
#include "people/modules.hpp"

namespace loomaris::rnd {

std::optional<int64_t> open_actor_only_change(CoreState& core, const std::optional<Json>& body) {
  people::require_module_on(core, "rnd");
  std::optional<int64_t> actor = actor_id_of(body);
  people::check_rnd_edit(core.db, actor);
  return actor;
}

}  // namespace loomaris::rnd
