/*
 * Checks numbers from a request against fixed bounds and turns a breach into a validation error.
 * The field readers at the end first let the request readers settle type and presence, then apply
 * the piece bound to what came back. Money checks share one range test, so a computed product and
 * an entered amount meet the same limit.
 */
#include "base/value_bounds.hpp"

#include <string>

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"

namespace loomaris {

namespace {

// Compares with both ends instead of taking an absolute value, which would overflow for the
// smallest int64_t.
bool within(int64_t value, int64_t bound) {
  return value >= -bound && value <= bound;
}

[[noreturn]] void refuse_outside(std::string_view name, int64_t bound) {
  const std::string text = text::int_to_text(bound);
  throw CoreError::validation(std::string(name) + " must be between -" + text + " and " + text);
}

}  // namespace

void check_piece_bound(std::string_view name, int64_t value) {
  if (value <= kPieceBound) return;
  throw CoreError::validation(std::string(name) + " must be at most " +
                              text::int_to_text(kPieceBound));
}

void check_signed_piece_bound(std::string_view name, int64_t value) {
  if (!within(value, kPieceBound)) refuse_outside(name, kPieceBound);
}

void check_row_bound(std::string_view name, size_t count) {
  if (count <= static_cast<size_t>(kRowBound)) return;
  throw CoreError::validation(std::string(name) + " may hold at most " +
                              text::int_to_text(kRowBound) + " rows");
}

bool is_within_money_bound(int64_t value) {
  return within(value, kMoneyBoundMinor);
}

void check_money_bound(std::string_view name, int64_t value) {
  if (!is_within_money_bound(value)) refuse_outside(name, kMoneyBoundMinor);
}

void check_major_money_bound(std::string_view name, double value) {
  const auto bound = static_cast<double>(kMoneyBoundMajor);
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // too.
  if (!(value >= -bound && value <= bound)) refuse_outside(name, kMoneyBoundMajor);
}

int64_t money_for_pieces(int64_t pieces, int64_t price_minor, std::string_view what) {
  // The product can pass 64 bits: 10^9 pieces at 10^11 minor units make 10^20. That yields no
  // amount and is refused like one beyond the bound.
  const std::optional<int64_t> amount = text::checked_mul_i64(pieces, price_minor);
  if (amount && is_within_money_bound(*amount)) return *amount;
  throw CoreError::validation(std::string(what) + " must come to at most " +
                              text::int_to_text(kMoneyBoundMinor));
}

int64_t require_pieces_field(const Json& object, std::string_view name) {
  const int64_t value = require_int_field(object, name);
  check_piece_bound(name, value);
  return value;
}

std::optional<int64_t> optional_pieces_field(const Json& object, std::string_view name) {
  std::optional<int64_t> value = whole_number_field(object, name);
  if (value) check_piece_bound(name, *value);
  return value;
}

}  // namespace loomaris
