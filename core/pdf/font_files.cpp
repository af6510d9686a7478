/*
 * Finds the font files on the system and keeps each face loaded for the life of the process.
 * loaded_face is the way in: on a face's first use it looks up the table entry, searches the
 * folders and builds the HarfBuzz objects, and later calls return the same entry. The FontFace
 * value indexes the file table, the loaded faces and their once flags alike.
 */
#include "pdf/font_files.hpp"

#include <hb.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "base/core_error.hpp"

namespace loomaris::pdf {

namespace {

// The rows must follow the order of FontFace, whose value is the index; a swapped row would load
// another face without an error.
constexpr std::array<FontFaceFile, 5> kFaces{{
    {"DejaVu Sans", "DejaVuSans", "DejaVuSans.ttf", "fonts-dejavu-core"},
    {"DejaVu Sans Bold", "DejaVuSans-Bold", "DejaVuSans-Bold.ttf", "fonts-dejavu-core"},
    {"DejaVu Sans Oblique", "DejaVuSans-Oblique", "DejaVuSans-Oblique.ttf", "fonts-dejavu-core"},
    {"Noto Sans Bengali", "NotoSansBengali-Regular", "NotoSansBengali-Regular.ttf",
     "fonts-noto-core"},
    {"Noto Sans Bengali Bold", "NotoSansBengali-Bold", "NotoSansBengali-Bold.ttf",
     "fonts-noto-core"},
}};

}  // namespace

const FontFaceFile& font_face_file(FontFace face) {
  return kFaces[static_cast<size_t>(face)];
}

const std::vector<std::string>& font_folders() {
  static const std::vector<std::string> folders{
      "/usr/share/fonts/truetype/dejavu",
      "/usr/share/fonts/truetype/noto",
      "/usr/share/fonts/TTF",
      "/usr/share/fonts/dejavu-sans-fonts",
      "/usr/share/fonts/google-noto",
      "/usr/share/fonts/noto",
  };
  return folders;
}

std::string find_font_file(const FontFaceFile& file, const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    std::filesystem::path path = std::filesystem::path(folder) / file.file_name;
    std::error_code ec;
    // The error-code form makes a missing or unreadable folder count as not found, so the search
    // goes on instead of throwing.
    if (std::filesystem::is_regular_file(path, ec)) return path.string();
  }
  throw CoreError::io("the font " + std::string(file.family) + " (" + std::string(file.file_name) +
                      ") is not installed; the PDF needs it for text outside the standard "
                      "fonts: install the package " +
                      std::string(file.package));
}

long long glyph_width_1000(const LoadedFace& face, uint32_t glyph) {
  // The font's scale equals its units per em, so the advance is in font units: 1139 at 2048 per em
  // gives 556.
  double units = hb_font_get_glyph_h_advance(face.font, glyph);
  return std::llround(units * 1000.0 / face.units_per_em);
}

const LoadedFace& loaded_face(FontFace face) {
  static std::array<LoadedFace, kFaces.size()> loaded{};
  // One flag per face, so loading one does not hold up threads that need another.
  static std::array<std::once_flag, kFaces.size()> once;
  const size_t index = static_cast<size_t>(face);
  // A failed load throws out of call_once, which leaves the flag unset, so a
  // font installed later is found by the next export.
  std::call_once(once[index], [&] {
    std::string path = find_font_file(kFaces[index], font_folders());
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path.c_str());
    if (blob == nullptr) throw CoreError::io("the font file " + path + " cannot be read");
    LoadedFace out;
    out.face = hb_face_create(blob, 0);
    // The face holds its own reference to the blob, so this one can go.
    hb_blob_destroy(blob);
    out.units_per_em = hb_face_get_upem(out.face);
    out.font = hb_font_create(out.face);
    hb_font_set_scale(out.font, static_cast<int>(out.units_per_em),
                      static_cast<int>(out.units_per_em));
    // Threads share the font from here on, so it is frozen once its scale is set.
    hb_font_make_immutable(out.font);
    // Stored last, so a throw above leaves the slot empty for the next try.
    loaded[index] = out;
  });
  return loaded[index];
}

}  // namespace loomaris::pdf
