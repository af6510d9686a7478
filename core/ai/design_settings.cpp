/*
 * Checks the numbers of a design payload and turns free text into a garment class. The check hands
 * back a message instead of throwing, and the job route makes the refusal from it. Classification
 * first rewrites the text as lower-case words between single spaces, then looks for keywords
 * framed the same way, so a plain substring search matches whole words only. The tables are
 * constant, so no call affects another.
 */
#include "ai/design_settings.hpp"

#include <unicode/uchar.h>

#include <cstdint>
#include <initializer_list>

#include "text/unicode.hpp"

namespace loomaris::ai {

namespace {

// A JSON integer in [low, high]: an integer token, never a float such as 27.0.
bool integer_in(const Json& v, int64_t low, int64_t high) {
  // The value is tested before it is read: anything that is not an integer fails like a number out
  // of range.
  std::optional<int64_t> i = json::as_i64(v);
  return i && *i >= low && *i <= high;
}

struct Canvas {
  int64_t width, height;
};
// Sides are matched as pairs, so 512x640 is refused although both numbers occur in the list.
constexpr Canvas kCanvases[] = {{512, 512}, {640, 512}, {768, 512},
                                {768, 640}, {896, 640}, {1024, 640}};

}  // namespace

std::optional<std::string> check_design_settings(const Json& payload) {
  if (!payload.is_object()) return std::nullopt;
  if (auto it = payload.find("steps"); it != payload.end() && !integer_in(*it, 5, 50)) {
    return "steps must be a whole number from 5 to 50";
  }
  if (auto it = payload.find("guidance"); it != payload.end()) {
    // Fractions are allowed here, so 7 and 7.5 both pass. The type is asked first because
    // get<double> throws on a text; a null member is refused, only a missing one is skipped.
    if (!it->is_number() || it->get<double>() < 1.0 || it->get<double>() > 15.0) {
      return "guidance must be from 1 to 15";
    }
  }
  if (auto it = payload.find("seed"); it != payload.end() && !integer_in(*it, 0, 2147483647)) {
    return "seed must be a whole number from 0";
  }
  auto w = payload.find("width");
  auto h = payload.find("height");
  // The canvas is judged only as a whole: a width of 700 passes alone but is refused beside a
  // height of 512.
  if (w != payload.end() && h != payload.end()) {
    std::optional<int64_t> width = json::as_i64(*w);
    std::optional<int64_t> height = json::as_i64(*h);
    if (width && height) {
      bool listed = false;
      for (const Canvas& c : kCanvases)
        listed = listed || (c.width == *width && c.height == *height);
      if (!listed) {
        return "canvas must be one of 512x512, 640x512, 768x512, 768x640, 896x640, 1024x640";
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> is_known_garment(std::string_view text) {
  for (std::string_view key : kGarmentClasses) {
    if (key == text) return std::string(key);
  }
  return std::nullopt;
}

namespace {

bool is_letter_or_digit(char32_t c) {
  UChar32 u = static_cast<UChar32>(c);
  // Alphabetic also covers many combining vowel signs, which keeps words of scripts that use them
  // together; the number mask takes in every numeric category, not just decimal digits.
  return u_hasBinaryProperty(u, UCHAR_ALPHABETIC) || (U_GET_GC_MASK(u) & U_GC_N_MASK) != 0;
}

// " word word " : the letters and digits in full lower case, every run of
// other characters one space, framed by single spaces.
std::string word_frame(std::string_view text) {
  // The leading space makes out.back() valid from the start and swallows separators at the front.
  // "T-Shirt, XL!" becomes " t shirt xl ".
  std::string out = " ";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t start = pos;
    char32_t c = text::next_code_point(text, pos);
    if (is_letter_or_digit(c)) {
      out += text::unicode_lower(text.substr(start, pos - start));
    } else if (out.back() != ' ') {
      out += ' ';
    }
  }
  if (out.back() != ' ') out += ' ';
  return out;
}

// Keywords must be written as word_frame would leave them, in lower case with single spaces:
// "t-shirt" could never match, "t shirt" does. Whole words also mean that a plural needs its own
// entry, as "trouser" and "trousers" have.
bool has_any(const std::string& frame, std::initializer_list<std::string_view> keywords) {
  for (std::string_view k : keywords) {
    std::string framed = " ";
    framed += k;
    framed += ' ';
    if (frame.find(framed) != std::string::npos) return true;
  }
  return false;
}

// A row only refers to its keyword list. The lists last because kRows is static and initialised in
// place; a row filled from a local list would be left dangling.
struct KeywordRow {
  std::initializer_list<std::string_view> keywords;
  std::string_view garment;
};

}  // namespace

std::string_view classify_garment(std::string_view text) {
  const std::string frame = word_frame(text);
  // The first row that matches decides; the order settles overlaps (a polo
  // shirt is a polo, a shirt dress a dress, a dress shirt a long-sleeved shirt).
  static const KeywordRow kRows[] = {
      {{"dress shirt", "formal shirt", "office shirt"}, "shirt-long"},
      {{"shirt dress", "t shirt dress", "tee dress"}, "dress"},
      {{"panjabi", "punjabi", "kurta", "kameez", "pajama top", "eid panjabi"}, "panjabi"},
      {{"hoodie", "hooded", "hooded sweatshirt"}, "hoodie"},
      {{"polo"}, "polo"},
      {{"t shirt", "tshirt"}, "tshirt"},
      {{"blazer", "jacket", "coat", "suit"}, "blazer"},
      {{"skirt"}, "skirt"},
      {{"shorts", "bermuda"}, "shorts"},
      {{"trousers", "trouser", "pants", "pant", "chinos", "chino", "jeans", "jean", "leggings",
        "joggers", "jogger"},
       "trousers"},
      {{"dress", "gown", "frock", "maxi", "abaya", "burqa"}, "dress"},
  };
  // "Hooded jacket" matches both the hoodie and the blazer rows and comes out as "hoodie", the
  // earlier one, so moving a row changes results.
  for (const KeywordRow& row : kRows) {
    if (has_any(frame, row.keywords)) return row.garment;
  }
  // Plain "shirt" waits until every row has failed, or it would take polo shirts and shirt
  // dresses. Sleeves count only here: "half-sleeved shirt" gives "shirt-short", "half-sleeved
  // polo" stays "polo".
  if (has_any(frame, {"shirt"})) {
    return has_any(frame, {"short sleeve", "half sleeve", "short sleeved", "half sleeved"})
               ? "shirt-short"
               : "shirt-long";
  }
  // "tee", "round neck", "tank top" ... and no match at all are the same class.
  return "tshirt";
}

std::optional<std::pair<std::string, std::string>> parse_canvas_size(std::string_view text) {
  // The parts are not checked to be numbers: "768x512" gives "768" and "512", "x512" an empty
  // first part, "1x2x3" gives "1" and "2x3".
  size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  return std::make_pair(std::string(text.substr(0, x)), std::string(text.substr(x + 1)));
}

}  // namespace loomaris::ai
