// Workspaces holding the packs the export suite exports: the starter-style
// t-shirt pack of the fixture file (with its cover render and back flat
// written into the workspace), frozen through the route, and the tools that
// check a written PDF.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "pdf/pdf_test_support.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

inline std::filesystem::path exports_fixture(const std::string& name) {
  return std::filesystem::path(LOOMARIS_SOURCE_DIR) / "tests/fixtures/exports" / name;
}

// An RGB PNG of two halves, 240 x 200 unless told.
inline std::string small_png(uint32_t width = 240, uint32_t height = 200) {
  pdf::test::PngParts parts;
  parts.width = width;
  parts.height = height;
  std::vector<std::string> rows;
  for (uint32_t y = 0; y < parts.height; ++y) {
    std::string row;
    for (uint32_t x = 0; x < parts.width; ++x) {
      row += x < width / 2 ? std::string("\x1f\x2a\x44", 3) : std::string("\xee\xe5\xda", 3);
    }
    rows.push_back(row);
  }
  parts.scanlines = pdf::test::unfiltered_rows(rows);
  return pdf::test::build_png(parts);
}

// The t-shirt pack of the fixture in the workspace, its two image files written.
inline void insert_tshirt_pack(TestWorkspace& ws) {
  ws.core().db.exec(pdf::test::read_file(exports_fixture("tshirt_pack.sql")));
  std::filesystem::create_directories(ws.dir() / "generations");
  std::filesystem::create_directories(ws.dir() / "board");
  pdf::test::write_file(ws.dir() / "generations/tee-render.jpg",
                        pdf::test::fixture("photo_rgb.jpg"));
  pdf::test::write_file(ws.dir() / "board/tee-back.png", small_png());
}

inline std::string pack_path(int64_t pack_id, const std::string& rest = "") {
  return "/api/v1/tech-packs/" + std::to_string(pack_id) + rest;
}

// Freezes the pack's working version; answers the frozen version's id.
inline int64_t freeze_pack(TestWorkspace& ws, int64_t pack_id) {
  ApiReply reply = ws.call("POST", pack_path(pack_id, "/versions"), Json::object());
  if (reply.status != 201) throw std::runtime_error("freeze failed: " + reply.body.dump());
  return ws.core().db.query_int64(
      "SELECT id FROM tech_pack_versions WHERE tech_pack_id = ?1 AND issued_at IS NOT NULL "
      "ORDER BY version_no DESC LIMIT 1",
      pack_id);
}

// An export's reply as it is. With LOOMARIS_KEEP_PDF naming a folder, the
// written file is copied there too, to be looked at page by page.
inline ApiReply keep_exported_copy(ApiReply reply) {
  const char* keep = std::getenv("LOOMARIS_KEEP_PDF");
  if (keep && reply.status == 201) {
    std::filesystem::path from = reply.body["export"]["path"].get<std::string>();
    std::filesystem::create_directories(keep);
    std::filesystem::copy_file(from, std::filesystem::path(keep) / from.filename(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  return reply;
}

// The export's reply, kept as above.
inline ApiReply export_pdf(TestWorkspace& ws, int64_t pack_id, Json body) {
  return keep_exported_copy(ws.call("POST", pack_path(pack_id, "/exports/pdf"), std::move(body)));
}

// The written file's pages as pdftotext lays them out, from `first` to
// `last` (all pages by default).
inline std::string pdf_text(const std::filesystem::path& pdf, int first = 0, int last = 0) {
  std::string range;
  if (first > 0) range = " -f " + std::to_string(first) + " -l " + std::to_string(last);
  return pdf::test::run_tool("pdftotext -layout" + range + " " + pdf::test::quoted(pdf) + " -").out;
}

// What pdfinfo says of the file (and of each page's size with `pages`).
inline std::string pdf_info(const std::filesystem::path& pdf, int pages = 0) {
  std::string range = pages > 0 ? " -f 1 -l " + std::to_string(pages) : "";
  return pdf::test::run_tool("pdfinfo" + range + " " + pdf::test::quoted(pdf)).out;
}

// The value of one "Key:   value" line of pdfinfo's output.
inline std::string info_field(const std::string& info, const std::string& key) {
  size_t at = info.find("\n" + key + ":");
  if (at == std::string::npos) at = info.rfind(key + ":", 0) == 0 ? 0 : std::string::npos;
  if (at == std::string::npos) return {};
  size_t start = info.find(':', at) + 1;
  while (start < info.size() && info[start] == ' ') ++start;
  return info.substr(start, info.find('\n', start) - start);
}

}  // namespace loomaris::testing
