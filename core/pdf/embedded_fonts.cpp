/*
 * Collects the glyphs a document draws, face by face, and turns them into the PDF objects that
 * embed those faces. While pages are drawn, use_face finds or starts a face's record and
 * character_id hands out the two-byte codes for its glyphs. Afterwards embedded_font_objects reads
 * the same EmbeddedFonts and emits six objects per face, deriving the subset program, the widths,
 * the glyph map and the ToUnicode map from the one by_cid list. It has to run after the last
 * character_id call, since a code given out later would be missing from its result.
 */
#include "pdf/embedded_fonts.hpp"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>
#include <set>

#include "base/core_error.hpp"
#include "pdf/file_writer.hpp"
#include "text/number_text.hpp"

namespace loomaris::pdf {

namespace {

std::string ref(uint64_t number) {
  return text::uint_to_text(number) + " 0 R";
}

std::string int_text(long long v) {
  return text::int_to_text(v);
}

// Writes exactly `digits` digits, highest first, with leading zeros: 0x1F with 4 digits gives
// 001F. Bits above those digits are dropped.
void append_hex(std::string& out, uint32_t value, int digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
    out.push_back(kHex[(value >> shift) & 0xF]);
}

// loaded_face scales the font to its units per em, so HarfBuzz answers in font units and the
// division makes thousandths of them: 1901 units at 2048 per em give 928. The fallback is already
// in thousandths and is returned unscaled.
long long metric_1000(const LoadedFace& face, hb_ot_metrics_tag_t tag, long long fallback) {
  hb_position_t v = 0;
  if (!hb_ot_metrics_get_position(face.font, tag, &v)) return fallback;
  return std::llround(v * 1000.0 / face.units_per_em);
}

// Six capitals from the face and its glyphs: the same subset gets the same name.
std::string subset_tag(std::string_view name, const std::set<uint32_t>& glyphs) {
  uint64_t h = 1469598103934665603ULL;
  auto mix = [&](uint64_t v) {
    h ^= v;
    h *= 1099511628211ULL;
  };
  for (char c : name) mix(static_cast<unsigned char>(c));
  // The set iterates in ascending order, so the order in which the glyphs were drawn does not
  // change the tag.
  for (uint32_t g : glyphs) mix(g);
  std::string tag;
  // Takes the hash as base-26 digits, lowest first: remainder 0 gives A, 25 gives Z.
  for (int i = 0; i < 6; ++i) {
    tag.push_back(static_cast<char>('A' + h % 26));
    h /= 26;
  }
  return tag;
}

std::string subset_program(const LoadedFace& face, const std::set<uint32_t>& glyphs) {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) throw CoreError::io("the font subsetter is out of memory");
  // The set belongs to the input, so it is filled in place and not destroyed here.
  hb_set_t* set = hb_subset_input_glyph_set(input);
  for (uint32_t g : glyphs) hb_set_add(set, g);
  // Glyph ids stay, so the CIDToGIDMap names the glyphs the shaper chose.
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
  hb_face_t* subset = hb_subset_or_fail(face.face, input);
  // Released before the result is tested, so the throw below does not leave the input behind.
  hb_subset_input_destroy(input);
  if (subset == nullptr) throw CoreError::io("the font could not be subset");
  hb_blob_t* blob = hb_face_reference_blob(subset);
  unsigned length = 0;
  const char* data = hb_blob_get_data(blob, &length);
  // A copy, because `data` points into the blob and is gone once the blob is destroyed.
  std::string out(data, length);
  hb_blob_destroy(blob);
  hb_face_destroy(subset);
  return out;
}

// The UTF-16 code units of the text in hexadecimal, without the text
// string's byte-order mark and brackets.
std::string utf16_hex(std::string_view text) {
  std::string hex = pdf_text_string_hex(text);
  // For "A" the string is <FEFF0041>: dropping five characters in front and one behind leaves
  // 0041.
  return hex.substr(5, hex.size() - 6);
}

std::string to_unicode_cmap(const EmbeddedFaceUse& use) {
  std::string out =
      "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
      "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
  // Glyphs that carry no text of their own (the further glyphs of a cluster)
  // are left out, so they copy as nothing.
  std::vector<std::pair<uint16_t, std::string>> entries;
  for (size_t i = 0; i < use.by_cid.size(); ++i) {
    if (!use.by_cid[i].second.empty()) {
      // Index 0 holds character id 1, hence i + 1, as character_id numbers them.
      entries.push_back({static_cast<uint16_t>(i + 1), use.by_cid[i].second});
    }
  }
  // A bfchar block may hold at most 100 entries, so 250 entries become blocks of 100, 100 and 50.
  for (size_t start = 0; start < entries.size(); start += 100) {
    size_t end = std::min(entries.size(), start + 100);
    out += text::uint_to_text(end - start) + " beginbfchar\n";
    for (size_t i = start; i < end; ++i) {
      out.push_back('<');
      append_hex(out, entries[i].first, 4);
      out += "> <" + utf16_hex(entries[i].second) + ">\n";
    }
    out += "endbfchar\n";
  }
  out += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
  return out;
}

PdfObjectBody flate_stream(std::string_view data, std::string_view extra = "") {
  std::string packed = deflate_stream(data);
  // Braced initialisers are evaluated left to right, so /Length reads the packed size before the
  // data is moved away.
  return {"<< /Length " + text::uint_to_text(packed.size()) + std::string(extra) +
              " /Filter /FlateDecode >>",
          std::move(packed)};
}

}  // namespace

EmbeddedFaceUse& use_face(EmbeddedFonts& fonts, FontFace face) {
  auto found = fonts.faces.find(face);
  if (found != fonts.faces.end()) return found->second;
  EmbeddedFaceUse& use = fonts.faces[face];
  // The entry is already inserted and counted, so the first face gets 4 + 1 - 1, that is F4, just
  // after the standard fonts F1 to F3.
  use.resource_name = "F" + text::uint_to_text(4 + fonts.faces.size() - 1);
  return use;
}

uint16_t character_id(EmbeddedFaceUse& use, uint32_t glyph, const std::string& text) {
  auto key = std::make_pair(glyph, text);
  auto found = use.cids.find(key);
  if (found != use.cids.end()) return found->second;
  // Tested before the push, so the highest id is 65534 and the cast to uint16_t below loses
  // nothing.
  if (use.by_cid.size() >= 0xFFFE) throw CoreError::io("a PDF font has more than 65534 glyphs");
  use.by_cid.push_back(key);
  // The id is the list's length after the push: by_cid and cids must grow together, or an id would
  // name another entry's glyph.
  uint16_t cid = static_cast<uint16_t>(use.by_cid.size());
  use.cids.emplace(std::move(key), cid);
  return cid;
}

EmbeddedFontObjects embedded_font_objects(const EmbeddedFonts& fonts, uint64_t first_object) {
  EmbeddedFontObjects out;
  uint64_t k = first_object;
  // The map runs in FontFace order while resource names follow first use: with BengaliRegular
  // drawn first and LatinRegular second, F5 gets the lower object numbers.
  for (const auto& [face_id, use] : fonts.faces) {
    const LoadedFace& face = loaded_face(face_id);
    const FontFaceFile& file = font_face_file(face_id);
    // Glyph 0 is kept even when nothing drew it, because character id 0 maps to it.
    std::set<uint32_t> glyphs{0};
    for (const auto& entry : use.by_cid) glyphs.insert(entry.first);
    const std::string base =
        subset_tag(file.postscript, glyphs) + "+" + std::string(file.postscript);

    // One width per id, starting at id 1 and in by_cid order; id 0 falls back to /DW.
    std::string widths = "[ 1 [";
    // Two bytes per id, high byte first, with a zero pair for id 0: glyph 0x0123 as id 1 puts 01
    // and 23 in bytes 2 and 3.
    std::string cid_to_gid(2 * (use.by_cid.size() + 1), '\0');
    for (size_t i = 0; i < use.by_cid.size(); ++i) {
      uint32_t g = use.by_cid[i].first;
      widths += " " + int_text(glyph_width_1000(face, g));
      cid_to_gid[2 * (i + 1)] = static_cast<char>((g >> 8) & 0xFF);
      cid_to_gid[2 * (i + 1) + 1] = static_cast<char>(g & 0xFF);
    }
    widths += " ] ]";

    hb_blob_t* head = hb_face_reference_table(face.face, HB_TAG('h', 'e', 'a', 'd'));
    unsigned head_length = 0;
    const auto* h = reinterpret_cast<const unsigned char*>(hb_blob_get_data(head, &head_length));
    auto head_i16 = [&](unsigned at) -> long long {
      if (at + 2 > head_length) return 0;
      auto raw = static_cast<int16_t>((h[at] << 8) | h[at + 1]);
      return std::llround(raw * 1000.0 / face.units_per_em);
    };
    // The lambda reads through `h` into the blob, so the bounds are taken before the table is
    // released. A table too short for a field yields 0 there.
    const std::string bbox = "[" + int_text(head_i16(36)) + " " + int_text(head_i16(38)) + " " +
                             int_text(head_i16(40)) + " " + int_text(head_i16(42)) + "]";
    hb_blob_destroy(head);

    const bool oblique = face_id == FontFace::LatinOblique;
    const long long ascent = metric_1000(face, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, 800);
    const long long descent = metric_1000(face, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, -200);
    const long long cap = metric_1000(face, HB_OT_METRICS_TAG_CAP_HEIGHT, ascent);
    const std::string program = subset_program(face, glyphs);

    // The numbers k to k + 5 are used here before their objects exist. The pushes below must keep
    // their order (Type0, CIDFont, descriptor, font program, ToUnicode, CIDToGIDMap), or the
    // references name the wrong objects.
    out.resource_entries += " /" + use.resource_name + " " + ref(k);
    out.objects.push_back({"<< /Type /Font /Subtype /Type0 /BaseFont /" + base +
                               " /Encoding /Identity-H /DescendantFonts [" + ref(k + 1) +
                               "] /ToUnicode " + ref(k + 4) + " >>",
                           std::nullopt});
    out.objects.push_back(
        {"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + base +
             " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
             " /FontDescriptor " +
             ref(k + 2) + " /DW 1000 /W " + widths + " /CIDToGIDMap " + ref(k + 5) + " >>",
         std::nullopt});
    out.objects.push_back({"<< /Type /FontDescriptor /FontName /" + base + " /Flags " +
                               (oblique ? "96" : "32") + " /FontBBox " + bbox + " /ItalicAngle " +
                               (oblique ? "-11" : "0") + " /Ascent " + int_text(ascent) +
                               " /Descent " + int_text(descent) + " /CapHeight " + int_text(cap) +
                               " /StemV 80 /FontFile2 " + ref(k + 3) + " >>",
                           std::nullopt});
    // /Length1 is the size of the program before compression, while /Length counts the packed
    // bytes.
    out.objects.push_back(flate_stream(program, " /Length1 " + text::uint_to_text(program.size())));
    out.objects.push_back(flate_stream(to_unicode_cmap(use)));
    out.objects.push_back(flate_stream(cid_to_gid));
    k += 6;
  }
  return out;
}

}  // namespace loomaris::pdf
