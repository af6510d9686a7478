// The garment class of a style: no table holds it; it is read from the
// style's own words each time it is wanted. A text becomes one of ten class
// keys by keyword tests in a fixed order; the first row whose test passes
// gives the class, and a text that passes none is a t-shirt.
#pragma once

#include <cstdint>
#include <string_view>

#include "db/sqlite.hpp"

namespace loomaris::lab {

// One of panjabi, hoodie, polo, blazer, dress, skirt, shorts, trousers, shirt,
// tshirt. Letters are folded for ASCII only; a keyword passes anywhere in the
// text, word boundaries or not.
std::string_view garment_class_from_text(std::string_view text);

// The class of the style's name, a blank and its category's name (the name
// alone when it has no category, or its category row is gone); tshirt for an
// id that names no style. Throws the database error of a failed read.
std::string_view garment_class_for_style(db::Connection& db, int64_t style_id);

}  // namespace loomaris::lab
