// The studio board's files at a start: what board changes cut short left in
// the board folder (a file written or set aside under a part name, its row's
// change not yet committed or its file not yet renamed) is settled as each
// board change settles it, so that every row has its file and every file its
// row. And the files the board's rows name, which a backup carries.
#pragma once

#include <filesystem>
#include <vector>

#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "frame/named_files.hpp"

namespace loomaris::seasons {

// Settles the board folder's parts under the write lock, taken only when it
// is free now (left for the next board change otherwise); reads the folder
// first and does nothing when it holds none. Never throws.
void settle_board_files(CoreState& core);

// The files of the workspace's board folder that the board's rows name, with
// the sizes the rows record; a row naming a file elsewhere is passed over.
std::vector<frame::NamedFile> board_row_files(db::Connection& db,
                                              const std::filesystem::path& workspace);

}  // namespace loomaris::seasons
