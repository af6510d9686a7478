// The studio board: reference and mood-board files (images and PDFs) kept in
// the workspace's board folder and recorded in `studio_board`, listed newest
// first with small images inline as data URLs. A file is written under a part
// name carrying the program's name and takes its own name once its row is
// committed; a removed file goes once its row's removal is committed
// (seasons/board_files.hpp settles what a kill leaves between).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::seasons {

inline constexpr uint64_t kBoardMaxFileBytes = 20971520;    // 20 MiB
inline constexpr uint64_t kBoardMaxDataUrlBytes = 3145728;  // 3 MiB

// The media type named by the leading bytes, or none.
std::optional<std::string> sniff_board_mime(const std::vector<uint8_t>& bytes);

std::filesystem::path board_folder(const std::filesystem::path& workspace_dir);
// The file a stored path names directly in this workspace's board folder,
// also when the row was written under the folder the workspace had before a
// restore elsewhere or a move (workspace_folder_file_of); none for anything
// else (another folder, "..", a NUL-carrying text, a linked board folder).
std::optional<std::filesystem::path> board_file_of(
    const std::optional<std::filesystem::path>& workspace_dir, std::string_view stored_path);

void ensure_studio_board_table(db::Connection& db);

// POST /studio/board — no guard — 400 body, kind, data_base64 (missing, not base64, empty or
// over 20 MB, not PNG/JPEG/WebP/PDF).
ApiReply handle_post_studio_board(CoreState& core, const std::optional<Json>& body);
// GET /studio/board?kind= — no guard — no refusals.
ApiReply handle_get_studio_board(CoreState& core, std::string_view raw_query);
// DELETE /studio/board/{id} — no guard — 400 invalid id; 404 board file.
ApiReply handle_delete_studio_board(CoreState& core, std::string_view id_segment);

}  // namespace loomaris::seasons
