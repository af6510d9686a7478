// A program's hold on its workspace folder for as long as it runs, through
// flock(2) on files beside the database, which the kernel lets go when the
// program ends in any way (a kill -9 included):
//
//   loomaris.lock              every program that opens the workspace holds it
//                              shared; whatever replaces or moves the database
//                              (a staged restore, a restore import) needs it
//                              exclusive, so it runs only in a program alone
//   loomaris.start.lock        held exclusive for the few steps of taking or
//                              changing the hold, so two programs never both
//                              believe they are alone
//   programs/<name>.lock       each program's own file, held exclusive: another
//                              program tells by it whether a program of that
//                              name still runs (a claim on a row, a temporary)
//
// None of these files is workspace content: backups leave them out and a
// restore never writes them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace loomaris::frame {

inline constexpr const char* kHoldFileName = "loomaris.lock";
inline constexpr const char* kStartGateFileName = "loomaris.start.lock";
inline constexpr const char* kProgramsFolderName = "programs";

class ProgramHold {
 public:
  // Takes this program's hold on `folder` (which must exist). When no other
  // program holds the workspace, `while_alone` runs first, with the workspace
  // held exclusively (it may replace the database: nothing has it open);
  // otherwise it is not run. `*was_alone` (when given) says which.
  // Throws CoreError (io) when the lock files cannot be made or locked;
  // whatever `while_alone` throws passes through, the hold let go first.
  static std::shared_ptr<ProgramHold> take(const std::filesystem::path& folder,
                                           const std::function<void()>& while_alone = {},
                                           bool* was_alone = nullptr);

  ProgramHold(const ProgramHold&) = delete;
  ProgramHold& operator=(const ProgramHold&) = delete;
  // Lets go of the hold and removes this program's own file.
  ~ProgramHold();

  // This program's name in the workspace: "<pid>-<16 hex digits>", unique
  // among the programs that ever open it. Safe in a file name.
  const std::string& name() const { return name_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Runs `fn` while this program holds the workspace alone, and answers true;
  // answers false, without running it, while another program holds it too.
  // `fn` runs with the start gate held, so no program starts meanwhile.
  bool run_alone(const std::function<void()>& fn);

  // Whether this program holds the workspace alone now: no other program has
  // it open. What it answers may change as soon as it is answered; it only
  // tells, it decides nothing (run_alone decides).
  bool holds_alone();

 private:
  ProgramHold() = default;
  std::filesystem::path folder_;
  std::string name_;
  int hold_fd_ = -1;
  int own_fd_ = -1;
};

// Runs `fn` with the start gate of the workspace in `folder` held: no program
// takes its hold, nor holds the workspace alone, meanwhile. For the steps two
// programs must not run at once (bringing the schema up to date, putting a
// staged restore in place). Throws CoreError (io) when the gate cannot be
// taken; whatever `fn` throws passes through.
void run_at_start_gate(const std::filesystem::path& folder, const std::function<void()>& fn);

// Whether a program of `name` (a ProgramHold::name) holds the workspace in
// `folder` now. A name that is not of that form, or whose file is gone or no
// longer locked, runs no more. This program's own name answers true.
bool program_is_running(const std::filesystem::path& folder, std::string_view name);

// Removes the files in programs/ of programs that no longer run (a program
// killed before it could remove its own). Failures are ignored.
void remove_stale_program_files(const std::filesystem::path& folder);

}  // namespace loomaris::frame
