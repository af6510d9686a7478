// Claims on rows that a program works on outside any one transaction (an
// outbox send across its service calls, a job while the engine runs it).
// Another program may have the workspace open, so a claim names the program
// that took it (its ProgramHold name, stored in the row's `claimed_by`) and
// holds only while that program runs: the claim of a program that ended, a
// kill -9 included, has expired and the row is free again.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "frame/core_state.hpp"

namespace loomaris::frame {

class RowClaimer {
 public:
  // This program, as `core` holds the workspace. A core without a hold (one
  // opened on a bare database) is this program, always running, named "".
  explicit RowClaimer(const CoreState& core);

  // What this program writes into `claimed_by`.
  const std::string& name() const { return name_; }

  // Whether `claimed_by` (NULL: no claim) names another program that runs
  // now. This program's own claim, and the claim of a program that no longer
  // runs, do not hold against it.
  bool held_by_another(const std::optional<std::string>& claimed_by) const;

 private:
  std::string name_;
  std::optional<std::filesystem::path> folder_;
};

}  // namespace loomaris::frame
