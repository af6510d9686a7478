/*
 * Turns a style's target_price into whole hundredths, or refuses with an error. The overload by id
 * only loads the style and passes it on; the other refuses a missing, a negative and a too large
 * price, in that order, before it converts.
 */
#include "sales/sale_price.hpp"

#include "base/core_error.hpp"
#include "base/value_bounds.hpp"
#include "seasons/styles.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris::sales {

int64_t style_sale_price(db::Connection& db, int64_t style_id) {
  std::optional<seasons::Style> style = seasons::get_style(db, style_id);
  if (!style) throw CoreError::not_found("style", style_id);
  return style_sale_price(*style);
}

int64_t style_sale_price(const seasons::Style& style) {
  if (!style.target_price) {
    throw CoreError::validation("style " + style.code + " (" + style.name +
                                ") has no price on its Style record — set the price there "
                                "first; a sale never invents one");
  }
  // A price of exactly 0 is accepted.
  if (*style.target_price < 0) {
    throw CoreError::validation("style " + style.code +
                                " carries a negative price on its Style record");
  }
  // A price stored before prices were bounded where they enter: named as the
  // style's own, since the sale sent no price.
  if (*style.target_price > static_cast<double>(kMoneyBoundMajor)) {
    throw CoreError::validation("style " + style.code +
                                " carries a price on its Style record above " +
                                text::int_to_text(kMoneyBoundMajor) + " — correct it there first");
  }
  // Rounds rather than cuts, since a double can land just under the hundredth: 19.99 x 100 comes
  // to 1998.9999999999998, which must give 1999.
  return text::round_to_i64(*style.target_price * 100.0);
}

}  // namespace loomaris::sales
