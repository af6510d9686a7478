// The colourway-by-size quantity grid of a packet: the rows a request sends,
// what a grid is built from in a frozen snapshot, the default grid that
// spreads a total over colourways and sizes by production ratio, the check of
// given rows, and the canonical row order the packet hash is taken over.
// Nothing here touches the database.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "json/record_decoder.hpp"

namespace loomaris::rfq {

// One row of a request body: an object with these keys (others ignored) or
// an array of the four values in this order.
struct QuantityInput {
  std::optional<int64_t> colourway_id;
  std::string size_label;
  std::optional<int64_t> ratio;
  int64_t quantity = 0;
  static const json::RecordDescriptor<QuantityInput>& descriptor();
};

// A checked grid row: the shape of an rfq_quantities row without its ids.
// The checks always set the ratio; only a stored row may lack one.
struct QuantityRow {
  std::optional<int64_t> colourway_id;
  std::string size_label;
  std::optional<int64_t> ratio;
  int64_t quantity = 0;
};

struct SnapshotColourway {
  std::optional<int64_t> id;
  std::string name;
};

struct QuantityGridSources {
  std::vector<SnapshotColourway> colourways;
  std::vector<std::string> size_set;
  Json production_ratio;  // details.production_ratio as stored, or null
};

// None without a "quantities" key. Refusal: "invalid quantities: {}".
std::optional<std::vector<QuantityInput>> parse_quantity_inputs(const Json& body);

QuantityGridSources read_quantity_grid_sources(const Json& snapshot);

// The name of the first snapshot colourway whose id is `id`; none without one.
std::optional<std::string> colourway_name(const QuantityGridSources& sources,
                                          std::optional<int64_t> id);

// A positive integer of the production ratio for the label, else the built-in
// default (XL 2, L 3, M 3, S 2, any other 1).
int64_t size_ratio_for_label(std::string_view label, const Json& production_ratio);

// The default grid: every colourway by every size, the total (when given)
// spread over colourways evenly and within one by ratio. Validation errors.
std::vector<QuantityRow> split_rfq_quantity_total(const Json& snapshot,
                                                  std::optional<int64_t> quantity_total);

// Given rows checked and normalised (labels trimmed, ratios filled), in the
// order given. Validation errors.
std::vector<QuantityRow> validate_quantity_rows(const Json& snapshot,
                                                const std::vector<QuantityInput>& inputs);

// The JSON object of a row as hashed: colourway_id, quantity, ratio, size_label.
Json quantity_row_to_json(const QuantityRow& row);

// The canonical order of row objects: by the text "{colourway id or 0}|{size
// label}", compared as bytes; stable.
bool quantity_row_less(const Json& a, const Json& b);
void sort_quantity_rows(std::vector<Json>& rows);

}  // namespace loomaris::rfq
