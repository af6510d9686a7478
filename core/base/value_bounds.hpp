// The bounds on what a request may enter, so that every sum the program
// stores or reads fits in 64 bits: a row holds at most kPieceBound pieces, an
// order or a grid at most kRowBound rows (so at most 10^15 pieces), and money
// lies within ±kMoneyBoundMinor. Each refusal is a validation error naming the
// field and its bound ("validation error: qty must be at most 1000000000").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/json_value.hpp"

namespace loomaris {

// 10^9 pieces in one row: a quantity, a produced count, a stock movement.
inline constexpr int64_t kPieceBound = 1'000'000'000;
// 10^6 rows in one order, one grid or one request's list of rows.
inline constexpr int64_t kRowBound = 1'000'000;
// 10^15 minor units: ten trillion in a two-decimal currency.
inline constexpr int64_t kMoneyBoundMinor = 1'000'000'000'000'000;
// The same bound for money kept in major units (a style's target price, a
// decimal that becomes minor units ×100).
inline constexpr int64_t kMoneyBoundMajor = kMoneyBoundMinor / 100;

// "{name} must be at most 1000000000" when value > kPieceBound. A count below
// zero is left to the rule that words its own refusal.
void check_piece_bound(std::string_view name, int64_t value);
// "{name} must be between -1000000000 and 1000000000" when |value| > kPieceBound.
void check_signed_piece_bound(std::string_view name, int64_t value);
// "{name} may hold at most 1000000 rows" when count > kRowBound.
void check_row_bound(std::string_view name, size_t count);
// |value| <= kMoneyBoundMinor.
bool is_within_money_bound(int64_t value);
// "{name} must be between -{bound} and {bound}" when |value| > kMoneyBoundMinor.
void check_money_bound(std::string_view name, int64_t value);
// The same for an amount in major units, against kMoneyBoundMajor.
void check_major_money_bound(std::string_view name, double value);

// What `pieces` at `price_minor` a piece come to (a line's total, an order's
// agreed total), refused when it passes the money bound, however large the
// product: "{what} must come to at most 1000000000000000". `what` names the
// members the request sent ("qty × unit_price_minor"), never the computed
// column. Neither figure is negative: their own rules refuse that first.
int64_t money_for_pieces(int64_t pieces, int64_t price_minor, std::string_view what);

// The request readers of a piece count, each with the piece bound on top of
// its own rule: require_int_field's refusal for a missing or non-integer
// member; whole_number_field's none for an optional member that holds no
// integer, and its refusal for a whole number beyond 64 bits.
int64_t require_pieces_field(const Json& object, std::string_view name);
std::optional<int64_t> optional_pieces_field(const Json& object, std::string_view name);

}  // namespace loomaris
