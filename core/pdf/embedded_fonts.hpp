// The embedded fonts a document draws with, collected while it is drawn, and
// their PDF objects: for each face a Type0 font (Identity-H) over a
// CIDFontType2 with its widths, its subset TrueType program (HarfBuzz's
// subsetter, glyph ids kept), a CIDToGIDMap and a ToUnicode map. A character
// id stands for one glyph with one text, so a glyph that prints a whole
// cluster (a conjunct, a vowel sign drawn before its consonant) copies as that
// cluster in the order of the text.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/font_files.hpp"

namespace loomaris::pdf {

struct EmbeddedFaceUse {
  std::string resource_name;  // "F4", "F5" ... in order of first use
  // (glyph, text) by character id, from 1; id 0 is left to the missing glyph.
  std::vector<std::pair<uint32_t, std::string>> by_cid;
  std::map<std::pair<uint32_t, std::string>, uint16_t> cids;
};

struct EmbeddedFonts {
  std::map<FontFace, EmbeddedFaceUse> faces;
  bool empty() const { return faces.empty(); }
};

// The face's use in the document, given a resource name on first use.
EmbeddedFaceUse& use_face(EmbeddedFonts& fonts, FontFace face);
// The character id of the glyph printing the text.
uint16_t character_id(EmbeddedFaceUse& use, uint32_t glyph, const std::string& text);

// One indirect object: its dictionary and, for a stream object, its data.
struct PdfObjectBody {
  std::string dictionary;
  std::optional<std::string> stream;
};

struct EmbeddedFontObjects {
  std::vector<PdfObjectBody> objects;  // numbered from the first number given
  std::string resource_entries;        // " /F4 12 0 R ..." for the page's /Font
};

// The objects of every used face, numbered from `first_object`.
EmbeddedFontObjects embedded_font_objects(const EmbeddedFonts& fonts, uint64_t first_object);

}  // namespace loomaris::pdf
