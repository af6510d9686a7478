// Text the standard fonts cannot print, cut into runs of one script each and
// shaped with HarfBuzz in its embedded face: Bengali in Noto Sans Bengali
// (conjuncts, reordered and split vowel signs), everything else in DejaVu
// Sans. Widths of such texts are their shaped widths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/document.hpp"
#include "pdf/font_files.hpp"

namespace loomaris::pdf {

// True when a printable character of the text is not in the WinAnsi code page
// (U+2192 included: the standard fonts print it only as ">"). Control
// characters do not count; they print "?" either way.
bool needs_embedded_font(std::string_view text);

struct ShapedGlyph {
  uint32_t glyph = 0;
  // In thousandths of the font size.
  double advance = 0;
  double x_offset = 0;
  double y_offset = 0;
  // The text of the glyph's cluster when it is the cluster's first glyph,
  // empty for the cluster's further glyphs: copying gives each cluster once,
  // in the order of the text.
  std::string cluster_text;
  bool last_of_cluster = true;
};

struct ShapedRun {
  FontFace face = FontFace::LatinRegular;
  std::vector<ShapedGlyph> glyphs;
  double advance = 0;  // thousandths of the font size
};

// Bold picks the bold faces; oblique the Latin oblique (Bengali has none).
std::vector<ShapedRun> shape_text(std::string_view text, PdfFontId font);

// The shaped width in points, without letter spacing.
double shaped_text_width(std::string_view text, bool bold, double size);

}  // namespace loomaris::pdf
