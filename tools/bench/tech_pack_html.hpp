// The technical pack as one HTML document for a headless browser to print:
// the same sections, tables, texts and pictures that the PDF writer draws for
// a frozen snapshot, one printed A4 landscape page per section page, so that
// the two can be timed on the same content.
#pragma once

#include <filesystem>
#include <string>

#include "base/json_value.hpp"

namespace loomaris::benchtools {

// Writes index.html into `dir`, with copies of the pictures it links from
// `workspace_dir`.
void write_tech_pack_html(const Json& snapshot, const std::filesystem::path& workspace_dir,
                          const std::filesystem::path& dir);

}  // namespace loomaris::benchtools
