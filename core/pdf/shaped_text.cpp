/*
 * Cuts a text into spans of one script, shapes each span with HarfBuzz in the face for its script
 * and weight, and returns the runs with advances scaled to the font size. Each run also carries
 * the source text of its glyph clusters, so that copied text can be rebuilt. Widths come from the
 * same shaping as the runs, so measuring and drawing agree. needs_embedded_font is a separate test
 * on the code points and shapes nothing.
 */
#include "pdf/shaped_text.hpp"

#include <hb.h>

#include "pdf/winansi.hpp"
#include "text/unicode.hpp"

namespace loomaris::pdf {

namespace {

enum class Script { Common, Latin, Bengali };

Script script_of(char32_t c) {
  // The two dandas, U+0964 and U+0965, sit outside the Bengali block but are used in Bengali text,
  // so they must not break its run.
  if ((c >= 0x0980 && c <= 0x09FF) || c == 0x0964 || c == 0x0965) return Script::Bengali;
  // Joiners, blanks, digits and ASCII punctuation go with the run around them.
  if (c == 0x200C || c == 0x200D || c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D || c == 0xA0 ||
      (c >= 0x21 && c <= 0x40) || (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E)) {
    return Script::Common;
  }
  // Latin is the fallback for whatever is neither Bengali nor common, arrows and other alphabets
  // included.
  return Script::Latin;
}

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

FontFace face_for(Script script, PdfFontId font) {
  if (script == Script::Bengali) {
    return font == PdfFontId::Bold ? FontFace::BengaliBold : FontFace::BengaliRegular;
  }
  if (font == PdfFontId::Bold) return FontFace::LatinBold;
  return font == PdfFontId::Oblique ? FontFace::LatinOblique : FontFace::LatinRegular;
}

struct ScriptSpan {
  Script script;
  std::string text;
};

// Common characters join the run before them, or the one after at the start.
std::vector<ScriptSpan> split_by_script(std::string_view text) {
  std::vector<ScriptSpan> spans;
  std::string leading;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    // Moves pos past the character, so start to pos are its bytes.
    char32_t c = text::next_code_point(text, pos);
    // Line breaks print as blanks, as in the standard fonts.
    std::string_view bytes = (c == 0x09 || c == 0x0A || c == 0x0D)
                                 ? std::string_view(" ")
                                 : text.substr(start, pos - start);
    Script s = script_of(c);
    if (s == Script::Common) {
      if (spans.empty()) {
        leading.append(bytes);
      } else {
        spans.back().text.append(bytes);
      }
      continue;
    }
    // A new span starts on a change of script. Digits, a Bengali word, a blank and "abc" give two
    // spans: the digits, word and blank, then "abc".
    if (spans.empty() || spans.back().script != s) {
      spans.push_back({s, ""});
      if (spans.size() == 1) spans.back().text = std::move(leading);
    }
    spans.back().text.append(bytes);
  }
  // A text of common characters alone, such as "12.50", is shaped as Latin; an empty text gives no
  // span.
  if (spans.empty() && !leading.empty()) spans.push_back({Script::Latin, std::move(leading)});
  return spans;
}

ShapedRun shape_span(const ScriptSpan& span, PdfFontId font) {
  ShapedRun run;
  run.face = face_for(span.script, font);
  const LoadedFace& face = loaded_face(run.face);
  hb_buffer_t* buffer = hb_buffer_create();
  // HarfBuzz numbers the clusters by byte offset into this UTF-8 text, which lets the substr below
  // cut the span by cluster values.
  hb_buffer_add_utf8(buffer, span.text.data(), static_cast<int>(span.text.size()), 0,
                     static_cast<int>(span.text.size()));
  // Keeps the cluster values in order along the run and a grapheme's characters together; the
  // search for a cluster's end relies on that.
  hb_buffer_set_cluster_level(buffer, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_GRAPHEMES);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(face.font, buffer, nullptr, 0);
  unsigned count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  // Font units to thousandths: at 2048 units per em an advance of 1024 becomes 500.
  const double scale = 1000.0 / face.units_per_em;
  run.glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    ShapedGlyph g;
    g.glyph = info[i].codepoint;
    g.advance = pos[i].x_advance * scale;
    g.x_offset = pos[i].x_offset * scale;
    g.y_offset = pos[i].y_offset * scale;
    const uint32_t cluster = info[i].cluster;
    const bool first = i == 0 || info[i - 1].cluster != cluster;
    g.last_of_cluster = i + 1 == count || info[i + 1].cluster != cluster;
    if (first) {
      // Clusters grow along the text in a left-to-right run: the cluster ends
      // where the next larger cluster value starts.
      uint32_t end = static_cast<uint32_t>(span.text.size());
      // With clusters 0, 0, 3 the first glyph takes bytes 0 to 3, the second stays empty and the
      // third takes the rest.
      for (unsigned j = i + 1; j < count; ++j) {
        if (info[j].cluster > cluster) {
          end = info[j].cluster;
          break;
        }
      }
      g.cluster_text = span.text.substr(cluster, end - cluster);
    }
    run.advance += g.advance;
    run.glyphs.push_back(std::move(g));
  }
  // info and pos point into the buffer, so it is released after the last glyph has been read.
  hb_buffer_destroy(buffer);
  return run;
}

}  // namespace

bool needs_embedded_font(std::string_view text) {
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = text::next_code_point(text, pos);
    if (is_control(c)) continue;
    // winansi_byte answers '?' for a character outside the code page, so a real question mark must
    // be told apart.
    if (c == 0x2192 || (winansi_byte(c) == '?' && c != '?')) return true;
  }
  return false;
}

std::vector<ShapedRun> shape_text(std::string_view text, PdfFontId font) {
  std::vector<ShapedRun> runs;
  for (const ScriptSpan& span : split_by_script(text)) runs.push_back(shape_span(span, font));
  return runs;
}

double shaped_text_width(std::string_view text, bool bold, double size) {
  double sum = 0;
  for (const ShapedRun& run : shape_text(text, bold ? PdfFontId::Bold : PdfFontId::Regular)) {
    sum += run.advance;
  }
  // Advances of 5000 in total at size 8.5 give 42.5 points.
  return sum * size / 1000.0;
}

}  // namespace loomaris::pdf
