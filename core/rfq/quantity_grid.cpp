/*
 * Builds a packet's quantity grid against the frozen pack snapshot in one of two ways:
 * split_rfq_quantity_total derives it from the snapshot's sizes, colourways and ratios, while
 * validate_quantity_rows takes rows such as parse_quantity_inputs reads from a request. Both read
 * the snapshot through read_quantity_grid_sources, fill in ratios with size_ratio_for_label and
 * return the same kind of rows. quantity_row_to_json and sort_quantity_rows bring rows into the
 * form and order in which the packet hash takes them.
 */
#include "rfq/quantity_grid.hpp"

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "base/core_error.hpp"
#include "base/value_bounds.hpp"
#include "json/decode_refusal.hpp"
#include "json/stored_json.hpp"
#include "rfq/records.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::rfq {

namespace {

// floor(s * r / total) without overflow; the product saturates.
// s, r and total are at least 1.
int64_t share_of(int64_t s, int64_t r, int64_t total) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t product = s > kMax / r ? kMax : s * r;
  return product / total;
}

// The key is text, so ids compare character by character: "10|M" comes before "2|M". A row without
// a colourway is keyed as 0. The packet hash depends on this order, so a numeric sort would change
// the hash of some stored grids.
std::string row_key(const Json& row) {
  std::optional<int64_t> colourway;
  if (auto it = row.find("colourway_id"); it != row.end()) colourway = json::as_i64(*it);
  std::string key = text::int_to_text(colourway.value_or(0));
  key += '|';
  if (auto label = json::get_string(row, "size_label")) key += *label;
  return key;
}

}  // namespace

const json::RecordDescriptor<QuantityInput>& QuantityInput::descriptor() {
  using R = QuantityInput;
  static const json::RecordDescriptor<R> d{
      "struct QuantityInput",
      json::UnknownMembers::Ignore,
      {
          json::optional_field("colourway_id", &R::colourway_id, false),
          json::required("size_label", &R::size_label),
          json::optional_field("ratio", &R::ratio, false),
          json::required("quantity", &R::quantity),
      }};
  return d;
}

// None means that the body is no object or has no "quantities" member, which a caller can tell
// from an empty list.
std::optional<std::vector<QuantityInput>> parse_quantity_inputs(const Json& body) {
  if (!body.is_object()) return std::nullopt;
  auto it = body.find("quantities");
  if (it == body.end()) return std::nullopt;
  return json::read_or_refuse("quantities",
                              [&] { return QuantityInput::descriptor().read_list(*it); });
}

// Reads leniently: a part that is missing or of the wrong type leaves its list empty or the ratio
// null. Refusing is left to the callers, as split_rfq_quantity_total does for an empty size set.
QuantityGridSources read_quantity_grid_sources(const Json& snapshot) {
  QuantityGridSources sources;
  sources.production_ratio = Json(nullptr);
  if (!snapshot.is_object()) return sources;
  if (auto it = snapshot.find("colourways"); it != snapshot.end() && it->is_array()) {
    for (const auto& element : *it) {
      SnapshotColourway entry;
      // An entry without an id is kept, because validate_quantity_rows then admits rows that name
      // no colourway.
      entry.id = json::get_i64(element, "id");
      entry.name = json::get_string(element, "name").value_or("");
      sources.colourways.push_back(std::move(entry));
    }
  }
  if (auto it = snapshot.find("size_set"); it != snapshot.end() && it->is_array()) {
    for (const auto& element : *it) {
      if (element.is_string()) sources.size_set.push_back(element.get<std::string>());
    }
  }
  if (auto it = snapshot.find("details"); it != snapshot.end() && it->is_object()) {
    if (auto ratio = it->find("production_ratio"); ratio != it->end()) {
      sources.production_ratio = *ratio;
    }
  }
  return sources;
}

std::optional<std::string> colourway_name(const QuantityGridSources& sources,
                                          std::optional<int64_t> id) {
  // Without this test an unset id would equal that of an entry without an id and take its name.
  if (!id) return std::nullopt;
  for (const auto& c : sources.colourways) {
    if (c.id == id) return c.name;
  }
  return std::nullopt;
}

int64_t size_ratio_for_label(std::string_view label, const Json& production_ratio) {
  if (production_ratio.is_object()) {
    // A ratio of 0 or less counts as unset, so the result is at least 1, as share_of requires.
    if (auto value = json::get_i64(production_ratio, label); value && *value > 0) return *value;
  }
  if (label == "XL" || label == "S") return 2;
  if (label == "L" || label == "M") return 3;
  return 1;
}

// Shares the total among the colourways, then each share among the sizes by ratio. A total of 101
// over two colourways gives 51 and 50. With S, M, L, XL at 2, 3, 3, 2 (sum 10), 51 rounds down to
// 10, 15, 15, 10, and the piece left over goes to M: 10, 16, 15, 10. Without a total, each
// quantity is the size's ratio.
std::vector<QuantityRow> split_rfq_quantity_total(const Json& snapshot,
                                                  std::optional<int64_t> quantity_total) {
  QuantityGridSources sources = read_quantity_grid_sources(snapshot);
  if (sources.size_set.empty()) {
    throw CoreError::validation(
        "the frozen pack has no size set — quantities cannot be composed. Add sizes to the pack "
        "and freeze a new version first.");
  }
  std::vector<int64_t> ratios;
  int64_t ratio_sum = 0;
  for (const auto& label : sources.size_set) {
    ratios.push_back(size_ratio_for_label(label, sources.production_ratio));
    // Without a total a size's ratio is its quantity, and a sample order takes it as one.
    check_piece_bound("the production ratio of size " + label, ratios.back());
    ratio_sum = ratio_sum > std::numeric_limits<int64_t>::max() - ratios.back()
                    ? std::numeric_limits<int64_t>::max()
                    : ratio_sum + ratios.back();
  }
  std::vector<std::optional<int64_t>> colourways;
  for (const auto& c : sources.colourways) colourways.push_back(c.id);
  // One unnamed entry gives a pack without colourways its rows and keeps n above zero for the
  // division below.
  if (colourways.empty()) colourways.push_back(std::nullopt);
  if (quantity_total && *quantity_total < 0) {
    throw CoreError::validation("quantity_total cannot be negative");
  }
  if (quantity_total) check_piece_bound("quantity_total", *quantity_total);

  // The first size with the largest ratio takes a colourway's remainder.
  size_t largest = 0;
  for (size_t i = 1; i < ratios.size(); ++i) {
    if (ratios[i] > ratios[largest]) largest = i;
  }
  const auto n = static_cast<int64_t>(colourways.size());
  std::vector<QuantityRow> rows;
  for (size_t o = 0; o < colourways.size(); ++o) {
    std::vector<int64_t> quantities(ratios);
    if (quantity_total) {
      // The first colourways take one piece more each until the division's remainder is used up: 1
      // piece over 3 colourways gives 1, 0, 0.
      int64_t share = *quantity_total / n + (static_cast<int64_t>(o) < *quantity_total % n);
      int64_t given = 0;
      for (size_t i = 0; i < ratios.size(); ++i) {
        quantities[i] = share < 1 || ratio_sum < 1 ? 0 : share_of(share, ratios[i], ratio_sum);
        given += quantities[i];
      }
      // Adding back what rounding down left over makes the colourway's rows sum to its share.
      if (share - given > 0) quantities[largest] += share - given;
    }
    for (size_t i = 0; i < ratios.size(); ++i) {
      rows.push_back(QuantityRow{colourways[o], sources.size_set[i], ratios[i], quantities[i]});
    }
  }
  return rows;
}

// Keeps the order of the inputs. An empty list passes and gives an empty grid, which grid_total
// refuses.
std::vector<QuantityRow> validate_quantity_rows(const Json& snapshot,
                                                const std::vector<QuantityInput>& inputs) {
  check_row_bound("quantities", inputs.size());
  QuantityGridSources sources = read_quantity_grid_sources(snapshot);
  bool no_colourway_admitted = sources.colourways.empty();
  for (const auto& c : sources.colourways) no_colourway_admitted |= !c.id;
  std::vector<QuantityRow> rows;
  std::set<std::pair<std::optional<int64_t>, std::string>> seen;
  for (const auto& input : inputs) {
    // Trimmed before the duplicate check, so "M" and " M " collide within one colourway.
    std::string label(text::trim_unicode_ws(input.size_label));
    if (label.empty()) throw CoreError::validation("a quantity row needs a size label");
    if (input.quantity < 0) {
      throw CoreError::validation("the quantity for size " + label + " cannot be negative");
    }
    check_piece_bound("the quantity for size " + label, input.quantity);
    bool admitted = input.colourway_id
                        ? std::any_of(sources.colourways.begin(), sources.colourways.end(),
                                      [&](const auto& c) { return c.id == input.colourway_id; })
                        : no_colourway_admitted;
    if (!admitted) {
      throw CoreError::validation(
          "a quantity row names a colourway that is not in the frozen pack version");
    }
    // A set, not a scan of the earlier rows: a grid may hold kRowBound rows.
    if (!seen.emplace(input.colourway_id, label).second) {
      throw CoreError::validation("duplicate quantity row for size " + label);
    }
    // A positive ratio from the input wins; 0 or a negative one is treated like a missing one.
    int64_t ratio = input.ratio && *input.ratio > 0
                        ? *input.ratio
                        : size_ratio_for_label(label, sources.production_ratio);
    check_piece_bound("the ratio for size " + label, ratio);
    rows.push_back(QuantityRow{input.colourway_id, std::move(label), ratio, input.quantity});
  }
  return rows;
}

// These member names are part of the hashed packet text, so renaming one changes packet hashes.
Json quantity_row_to_json(const QuantityRow& row) {
  return Json{{"colourway_id", or_null(row.colourway_id)},
              {"quantity", row.quantity},
              {"ratio", or_null(row.ratio)},
              {"size_label", row.size_label}};
}

bool quantity_row_less(const Json& a, const Json& b) {
  return row_key(a) < row_key(b);
}

// Stable, so rows with equal keys, such as no colourway and id 0 in one size, keep their given
// order.
void sort_quantity_rows(std::vector<Json>& rows) {
  std::stable_sort(rows.begin(), rows.end(), quantity_row_less);
}

}  // namespace loomaris::rfq
