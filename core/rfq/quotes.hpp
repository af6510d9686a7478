// Recording by hand a quote that a vendor gave: checked whole before anything
// is written (no negative amounts or lead days, a real date, a known packet
// whose pack can still be shown), then the quote and its event in one
// transaction. The quote carries its currency, the packet's unless the
// request names one, so that quotes in different currencies are not
// compared as if alike.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "lab/manual_quote_input.hpp"

namespace loomaris::rfq {

// The body's quote; other members are ignored and null counts as absent.
// Refusal: "invalid quote: {}" naming the type found and the one expected.
// Validation errors for a negative amount, lead time or MOQ and for a
// valid_until that is not a YYYY-MM-DD date; a blank valid_until or currency
// counts as absent.
lab::ManualQuoteInput read_manual_quote(const Json& body);

// POST /rfq-recipients/{id}/quotes — tech pack edit, actor optional — 400 invalid id, body,
// quote, seal; 403 actor; 404 user, RFQ recipient, RFQ packet, version.
ApiReply handle_post_rfq_recipients_quotes(CoreState& core, std::string_view id_segment,
                                           const std::optional<Json>& body);

}  // namespace loomaris::rfq
