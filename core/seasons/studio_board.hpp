// The studio board: reference and mood-board files (images and PDFs) kept in
// the workspace's board folder and recorded in `studio_board`, listed newest
// first with small images inline as data URLs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_reply.hpp"
#include "api/core_state.hpp"
#include "db/sqlite.hpp"
#include "json/json.hpp"

namespace loomaris::seasons {

inline constexpr uint64_t kBoardMaxFileBytes = 20971520;     // 20 MiB
inline constexpr uint64_t kBoardMaxDataUrlBytes = 3145728;  // 3 MiB

// The media type named by the leading bytes, or none.
std::optional<std::string> sniff_board_mime(const std::vector<uint8_t>& bytes);

std::filesystem::path board_folder(const std::filesystem::path& workspace_dir);
// The file a stored path names, when it lies directly in the board folder; none
// for anything else (another folder, "..", a relative or NUL-carrying text).
std::optional<std::filesystem::path> board_file_of(
    const std::optional<std::filesystem::path>& workspace_dir, std::string_view stored_path);

void ensure_studio_board_table(db::Connection& db);

api::ApiReply handle_post_studio_board(api::CoreState& core, const std::optional<Json>& body);
api::ApiReply handle_get_studio_board(api::CoreState& core, std::string_view raw_query);
api::ApiReply handle_delete_studio_board(api::CoreState& core, std::string_view id_segment);

}  // namespace loomaris::seasons
