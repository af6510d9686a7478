/*
 * Sorts wording into a class key by substring tests run from top to bottom, where the first hit
 * returns. The style lookup only gathers the words from the database and passes them to the same
 * tests.
 */
#include "lab/garment_class.hpp"

#include <initializer_list>
#include <string>

#include "seasons/categories.hpp"
#include "seasons/styles.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (auto word : words) {
    if (text.find(word) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

// Row order settles overlaps: "Hooded Jacket" is a hoodie and "Polo Shirt" a polo. The returned
// view points at a string literal, so it outlives the lowered copy.
std::string_view garment_class_from_text(std::string_view text) {
  const std::string lower = text::ascii_lower(text);
  const std::string_view t = lower;
  if (contains_any(t, {"panjabi", "punjabi", "kurta", "kameez"})) return "panjabi";
  if (contains_any(t, {"hoodie", "hooded"})) return "hoodie";
  if (contains_any(t, {"polo"})) return "polo";
  if (contains_any(t, {"blazer", "jacket", "coat"})) return "blazer";
  // A dress shirt is a shirt, so the dress row gives way to the rows below.
  if (contains_any(t, {"dress", "gown", "frock", "abaya"}) && !contains_any(t, {"dress shirt"})) {
    return "dress";
  }
  if (contains_any(t, {"skirt"})) return "skirt";
  if (contains_any(t, {"shorts", "bermuda"})) return "shorts";
  if (contains_any(t, {"trouser", "pants", "pant", "chino", "jeans", "legging", "jogger"})) {
    return "trousers";
  }
  if (contains_any(t, {"shirt"})) {
    return contains_any(t, {"t-shirt", "t shirt", "tshirt", "tee"}) ? "tshirt" : "shirt";
  }
  return "tshirt";
}

std::string_view garment_class_for_style(db::Connection& db, int64_t style_id) {
  auto style = seasons::get_style(db, style_id);
  if (!style) return garment_class_from_text("");
  std::string words = style->name;
  if (style->category_id) {
    if (auto category = seasons::get_category(db, *style->category_id)) {
      // Both texts go through one set of tests, so a category word can outrank the name: "Oxford
      // Shirt" in "Jackets" gives blazer.
      words += ' ';
      words += category->name;
    }
  }
  return garment_class_from_text(words);
}

}  // namespace loomaris::lab
