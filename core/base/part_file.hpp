// A file the system writes into a folder of the workspace: created under a
// unique hidden part name beneath the folder's open descriptor (O_CREAT |
// O_EXCL | O_NOFOLLOW, owner-only), so neither a link planted at any name
// nor another program writing the same file can redirect or mix the bytes,
// and put under its own name by a rename once it is whole.
//
// While the part is open its writer holds an exclusive lock on it (flock):
// settle_part_files, which finishes what a killed writer left, passes over a
// part whose writer still lives.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/workspace_folder.hpp"

namespace loomaris {

class PartFile {
 public:
  // Creates ".{final_name}.{tag}-{16 hex}.part" in the folder (".{final_name}.
  // {16 hex}.part" without a tag). Throws CoreError::io.
  PartFile(const OpenSubfolder& folder, std::string_view final_name, std::string_view tag = {});
  // Removes the part unless it was placed or kept.
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // Writes every byte and flushes them to the disk. Throws CoreError::io.
  void write(std::string_view bytes);
  // Renames the part to `name`, taking over whatever entry held the name (a
  // link there is replaced, never followed). Throws CoreError::io.
  void place_over(std::string_view name);
  // Renames the part to `name` unless the name is taken: false then, and the
  // part stays. Throws CoreError::io on any other failure.
  bool place_new(std::string_view name);
  // From now on the part is left on disk should the object go unplaced: a
  // later settle_part_files decides what becomes of it.
  void keep() { keep_ = true; }
  // Removes the part now.
  void remove();

  const std::string& part_name() const { return part_name_; }

 private:
  const OpenSubfolder& folder_;
  std::string part_name_;
  int fd_ = -1;
  bool placed_ = false;
  bool keep_ = false;
};

// Renames the entry `name` of the folder to a fresh part name of it, as a
// PartFile of that final name and tag has, never over another entry: for a
// file that goes only once a commit says so, which a later settle_part_files
// removes or puts back as it would a written part. Answers the part's name,
// or none when the folder holds no entry of that name. Throws CoreError::io.
std::optional<std::string> set_aside_as_part(const OpenSubfolder& folder, std::string_view name,
                                             std::string_view tag = {});

// The final name a part's name carries, or none for a name that is no part's.
std::optional<std::string> final_name_of_part(std::string_view name);

// A part left behind as settle_part_files finds it: the name it was to
// take, its tag and its bytes.
struct LeftPart {
  std::string final_name;
  std::string tag;
  std::string bytes;
};

enum class PartFate { Leave, Remove, PlaceOver };

// Goes through the part files of the folder whose writers are gone (no lock
// held on them) and whose tag `owns` accepts, and does with each what
// `decide` answers: rename it over its final name, remove it, or leave it.
// Parts it cannot read are left. Throws CoreError::io when a rename fails.
void settle_part_files(const OpenSubfolder& folder,
                       const std::function<bool(std::string_view tag)>& owns,
                       const std::function<PartFate(const LeftPart&)>& decide);

}  // namespace loomaris
