// The one rule that turns a style's price into a sale price: the style's own
// target_price in hundredths, never a price from anywhere else.
#pragma once

#include <cstdint>

#include "db/sqlite.hpp"

namespace loomaris::seasons {
struct Style;
}

namespace loomaris::sales {

// target_price x 100 rounded half away from zero, held at the 64-bit limit.
// Refused: no style (not found), no price, a negative price, a price above
// the money bound.
int64_t style_sale_price(db::Connection& db, int64_t style_id);
// The same for a style read already.
int64_t style_sale_price(const seasons::Style& style);

}  // namespace loomaris::sales
