// The two hand changes of stock: a goods-received note brings pieces in
// outside production, an adjustment corrects a balance with a stated reason or
// moves an item to another bin. Both pass the orders-and-sales module switch
// and the stock edit guard, move stock only through the movement path, write
// in one transaction and audit after the commit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "frame/core_state.hpp"

namespace loomaris::stock {

struct GrnInput {
  int64_t season_id = 0;
  int64_t style_id = 0;
  std::string colourway;  // as sent; the item is keyed by the trimmed text
  std::string size_label;
  int64_t qty = 0;
  std::optional<std::string> bin;
};

// The received item's id. Refusals: the stock guard's; validation for a qty
// below 1, a blank colourway or size, a season other than the style's own;
// not found "style".
int64_t record_grn(db::Connection& db, const GrnInput& input, std::optional<int64_t> actor);

// POST /stock/grn — module orders, check_stock_edit — 201 {stock_item}; 400 body, fields, the
// record_grn refusals; 403 module switched off, guard; 404 user, style.
ApiReply handle_post_stock_grn(CoreState& core, const std::optional<Json>& body);
// POST /stock/{id}/adjust — module orders, check_stock_edit — 200 {stock_item}; 400 invalid
// id, body, no change, no reason, negative stock; 403 module switched off, guard; 404 user,
// stock item.
ApiReply handle_post_stock_adjust(CoreState& core, std::string_view id_segment,
                                  const std::optional<Json>& body);

}  // namespace loomaris::stock
