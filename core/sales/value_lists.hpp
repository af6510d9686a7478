// The value lists of a sales order (channels, pay states, couriers) and the
// labels people read for channels and pay states. Keys compare exactly: whole
// text, case-sensitive, nothing trimmed.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace loomaris::sales {

struct KeyLabel {
  std::string_view key;
  std::string_view label;
};

inline constexpr std::array<KeyLabel, 6> kSalesChannels{{
    {"facebook", "Facebook"},
    {"whatsapp", "WhatsApp"},
    {"instagram", "Instagram"},
    {"phone", "Phone"},
    {"showroom", "Showroom"},
    {"daraz", "Daraz"},
}};

inline constexpr std::array<KeyLabel, 4> kPayStates{{
    {"cod_due", "COD due"},
    {"cod_received", "COD received"},
    {"bkash_paid", "bKash paid"},
    {"showroom_cash", "Showroom cash"},
}};

// Couriers are stored by the name people read.
inline constexpr std::array<std::string_view, 4> kCouriers{"Redx", "Pathao", "Steadfast",
                                                           "Hand delivery"};

// The label of a stored key; a text outside the table is its own label.
std::string sales_channel_label(std::string_view channel);
std::string pay_state_label(std::string_view pay_state);

bool is_sales_channel(std::string_view text);
bool is_pay_state(std::string_view text);
bool is_courier(std::string_view text);

// The list's keys in order, joined by ", ", for the refusals that name them.
std::string sales_channel_keys();
std::string pay_state_keys();
std::string courier_names();

}  // namespace loomaris::sales
