// Putting a file under a name no other file holds, never replacing one that
// does (two backups of one second, two exports of one name). Not every file
// system has the ways to do so in one step: shared folders of virtual
// machines and some network shares take neither rename's RENAME_NOREPLACE
// nor hard links. The ways are tried in turn, each falling to the next
// where the file system lacks it.
#pragma once

namespace loomaris {

// The system calls the ways use, apart so that a test can stand in for a
// file system that lacks them (answering -1 with errno EINVAL or ENOSYS, as
// such file systems do).
struct NewNameSteps {
  // renameat2 with RENAME_NOREPLACE.
  int (*rename_no_replace)(int from_dir, const char* from, int to_dir, const char* to);
  // linkat, no flags.
  int (*hard_link)(int from_dir, const char* from, int to_dir, const char* to);
};

// The steps of the running system.
const NewNameSteps& system_new_name_steps();

// Moves the file `from` (beneath the folder descriptor `from_dir`) to `to`
// (beneath `to_dir`, the same file system) unless an entry holds that name.
// Answers 0 once moved, EEXIST when the name is taken (nothing moved), or
// the errno of another failure (nothing moved). In turn: a rename that
// refuses to replace; a hard link, then the old name removed; the name made
// exclusively (O_CREAT | O_EXCL), then the file renamed over what was made,
// which only this call can have made.
int rename_to_new_name(int from_dir, const char* from, int to_dir, const char* to,
                       const NewNameSteps& steps = system_new_name_steps());

}  // namespace loomaris
