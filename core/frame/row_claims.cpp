#include "frame/row_claims.hpp"

#include "frame/program_hold.hpp"

namespace loomaris::frame {

RowClaimer::RowClaimer(const CoreState& core) {
  if (core.program) {
    name_ = core.program->name();
    folder_ = core.program->folder();
  } else {
    folder_ = core.workspace_dir;
  }
}

bool RowClaimer::held_by_another(const std::optional<std::string>& claimed_by) const {
  if (!claimed_by || *claimed_by == name_) return false;
  // Without a folder no other program can be told running: its claim has expired.
  return folder_ && program_is_running(*folder_, *claimed_by);
}

}  // namespace loomaris::frame
