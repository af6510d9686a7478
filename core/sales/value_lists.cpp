/*
 * Looks stored values up in the constant tables by plain scans. Labels, checks and joined texts
 * read the same table, so an entry added there reaches them together; couriers have no label and
 * are compared as names.
 */
#include "sales/value_lists.hpp"

#include <algorithm>
#include <span>

namespace loomaris::sales {

namespace {

std::string label_of(std::span<const KeyLabel> table, std::string_view key) {
  for (const KeyLabel& row : table) {
    if (row.key == key) return std::string(row.label);
  }
  return std::string(key);
}

bool has_key(std::span<const KeyLabel> table, std::string_view key) {
  return std::any_of(table.begin(), table.end(),
                     [&](const KeyLabel& row) { return row.key == key; });
}

// The key function picks the text to join, so one loop serves the KeyLabel tables and the plain
// courier names. The separator goes before each text but the first, which relies on no text being
// empty: pay states give "cod_due, cod_received, bkash_paid, showroom_cash".
template <typename Range, typename Key>
std::string joined(const Range& values, Key key) {
  std::string out;
  for (const auto& value : values) {
    if (!out.empty()) out += ", ";
    out += key(value);
  }
  return out;
}

std::string_view key_of(const KeyLabel& row) {
  return row.key;
}

}  // namespace

std::string sales_channel_label(std::string_view channel) {
  return label_of(kSalesChannels, channel);
}

std::string pay_state_label(std::string_view pay_state) {
  return label_of(kPayStates, pay_state);
}

bool is_sales_channel(std::string_view text) {
  return has_key(kSalesChannels, text);
}

bool is_pay_state(std::string_view text) {
  return has_key(kPayStates, text);
}

bool is_courier(std::string_view text) {
  return std::find(kCouriers.begin(), kCouriers.end(), text) != kCouriers.end();
}

std::string sales_channel_keys() {
  return joined(kSalesChannels, key_of);
}

std::string pay_state_keys() {
  return joined(kPayStates, key_of);
}

std::string courier_names() {
  return joined(kCouriers, [](std::string_view name) { return name; });
}

}  // namespace loomaris::sales
