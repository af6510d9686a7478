// The TrueType faces that print what the standard fonts cannot: DejaVu Sans
// for Latin-script runs (it holds the symbols of measurements and tolerances,
// which the distribution's Noto Sans lacks) and Noto Sans Bengali for Bengali.
// They come from the distribution's font packages and are found in its font
// folders at run time; a missing face is an io error that names its package.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct hb_face_t;
struct hb_font_t;

namespace loomaris::pdf {

enum class FontFace { LatinRegular, LatinBold, LatinOblique, BengaliRegular, BengaliBold };

struct FontFaceFile {
  std::string_view family;      // as the reader names it, "DejaVu Sans"
  std::string_view postscript;  // the base font name, no blanks
  std::string_view file_name;   // "DejaVuSans.ttf"
  std::string_view package;     // the Debian package that installs it
};

const FontFaceFile& font_face_file(FontFace face);

// The folders searched, in order: Debian's, then other distributions' usual ones.
const std::vector<std::string>& font_folders();

// The first folder's path of the file; an io error ("... is not installed ...")
// when no folder holds it.
std::string find_font_file(const FontFaceFile& file, const std::vector<std::string>& folders);

// A face loaded once for the process and kept; shaping and measuring share it.
struct LoadedFace {
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;  // scaled to the face's units per em
  unsigned units_per_em = 1000;
};

// The glyph's own advance in thousandths of the font size, rounded: the W
// array of the embedded font and the content stream's adjustments both use it,
// so the two agree to the unit.
long long glyph_width_1000(const LoadedFace& face, uint32_t glyph);

// Loads the face on first use; the io error of find_font_file when it is missing.
const LoadedFace& loaded_face(FontFace face);

}  // namespace loomaris::pdf
