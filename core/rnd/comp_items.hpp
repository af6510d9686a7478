// Competitor items: a competitor's garment the label prices itself against,
// optionally linked to one of the label's styles, with up to four observed
// competitor prices in slots 1 to 4 (A to D), each with its date.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"

namespace loomaris::rnd {

struct CompItem {
  int64_t id = 0;
  std::string name;
  std::optional<int64_t> style_id;
  std::optional<int64_t> ours_override_minor;
  std::optional<int64_t> created_by_user_id;
  std::string created_at;
  std::string updated_at;
};

struct CompItemTable {
  using Record = CompItem;
  static constexpr std::string_view table = "rnd_comp_items";
  static constexpr auto fields = std::tuple{
      db::field("id", &CompItem::id),
      db::field("name", &CompItem::name),
      db::field("style_id", &CompItem::style_id),
      db::field("ours_override_minor", &CompItem::ours_override_minor),
      db::field("created_by_user_id", &CompItem::created_by_user_id),
      db::field("created_at", &CompItem::created_at),
      db::field("updated_at", &CompItem::updated_at),
  };
};

// One filled slot. The actor of its last set is stored, never read back.
struct CompPrice {
  int64_t id = 0;
  int64_t item_id = 0;
  int64_t slot = 0;
  int64_t price_minor = 0;
  std::string observed_on;
  std::string updated_at;
};

struct CompPriceTable {
  using Record = CompPrice;
  static constexpr std::string_view table = "rnd_comp_prices";
  static constexpr auto fields = std::tuple{
      db::field("id", &CompPrice::id),
      db::field("item_id", &CompPrice::item_id),
      db::field("slot", &CompPrice::slot),
      db::field("price_minor", &CompPrice::price_minor),
      db::field("observed_on", &CompPrice::observed_on),
      db::field("updated_at", &CompPrice::updated_at),
  };
};

std::optional<CompItem> get_comp_item(db::Connection& db, int64_t id);
// The item's prices in slot order.
std::vector<CompPrice> list_comp_prices(db::Connection& db, int64_t item_id);

// Sets one slot (today's date when `observed_on` is none) and answers the
// item as read before the change.
CompItem set_comp_price(db::Connection& db, int64_t item_id, int64_t slot, int64_t price_minor,
                        const std::optional<std::string>& observed_on,
                        std::optional<int64_t> actor);

// GET /rnd/comp-items — no guard — the errors of a grid row.
ApiReply handle_get_rnd_comp_items(CoreState& core);
// POST /rnd/comp-items — R&D edit — 400 body, name, negative price; 403 module, actor;
// 404 style, user.
ApiReply handle_post_rnd_comp_items(CoreState& core, const std::optional<Json>& body);
// PUT /rnd/comp-items/{id} — R&D edit — 400 invalid id, body, name, negative price;
// 403 module, actor; 404 item, style, user.
ApiReply handle_put_rnd_comp_items(CoreState& core, std::string_view id_segment,
                                   const std::optional<Json>& body);
// DELETE /rnd/comp-items/{id} — R&D edit — 400 invalid id; 403 module, actor; 404 item, user.
ApiReply handle_delete_rnd_comp_items(CoreState& core, std::string_view id_segment,
                                      const std::optional<Json>& body);
// PUT /rnd/comp-items/{id}/prices/{slot} — R&D edit — 400 invalid id or slot, body, price,
// date; 403 module, actor; 404 item, user.
ApiReply handle_put_rnd_comp_items_prices(CoreState& core, std::string_view id_segment,
                                          std::string_view slot_segment,
                                          const std::optional<Json>& body);
// DELETE /rnd/comp-items/{id}/prices/{slot} — R&D edit — 400 invalid id or slot, empty slot;
// 403 module, actor; 404 item, user.
ApiReply handle_delete_rnd_comp_items_prices(CoreState& core, std::string_view id_segment,
                                             std::string_view slot_segment,
                                             const std::optional<Json>& body);

}  // namespace loomaris::rnd
