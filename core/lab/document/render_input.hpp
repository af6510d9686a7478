// What an export hands the technical-pack and quotation-packet renderers:
// the frozen snapshot, the export's own facts and the images it could load.
// Borrowed for the whole render; nothing is kept after it.
#pragma once

#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "pdf/image.hpp"

namespace loomaris::lab {

// What is printed across every page: nothing on the commercial (clean) copy,
// the watermark on every other copy.
enum class PageMark { None, Watermark };

struct TechPackRenderInput {
  // The pack's revision log, oldest first, one object per revision.
  std::vector<Json> revisions;
  // The export day as shown in footers: "17 Dec 2026".
  std::string export_date;
  // The export time as a PDF date ("D:", up to 14 digits, "Z").
  std::string creation_date;
  // 12 hexadecimal characters identifying the export.
  std::string fingerprint;
  std::string snapshot_hash;
  std::string change_summary;
  // The frozen version's snapshot document.
  Json snapshot;
  // The images of the version's assets that loaded; an asset without a usable
  // image has no entry.
  pdf::PdfImageTable images;
  PageMark mark = PageMark::None;
};

}  // namespace loomaris::lab
