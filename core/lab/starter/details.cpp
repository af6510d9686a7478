/*
 * Completes a pack's details row while keeping what it already holds. build_default_details first
 * checks whether the row needs anything; if it does, the row is copied into an input, the default
 * tables run over it, and the care symbols, size ratio and fibre content follow. The tables pair a
 * pointer to member with a value, so one loop serves many fields. Which table a field sits in
 * decides whether a blank text counts as missing.
 */
#include "lab/starter/details.hpp"

#include "lab/sections/details_section.hpp"
#include "lab/starter/class_lookup.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab::starter {

namespace {

using TextField = std::optional<std::string> DetailsInput::*;
using NumberField = std::optional<double> DetailsInput::*;

struct TextDefault {
  TextField field;
  const char* value;
};

struct NumberDefault {
  NumberField field;
  double value;
};

// Filled when the field is absent.
constexpr TextDefault kTextsWhenAbsent[] = {
    {&DetailsInput::measurements_basis,
     "Category default measurements — confirm against the approved sample before bulk."},
    {&DetailsInput::aql_level, "II"},
};

constexpr NumberDefault kNumbersWhenAbsent[] = {
    {&DetailsInput::aql_critical, 0},
    {&DetailsInput::aql_major, 2.5},
    {&DetailsInput::aql_minor, 4.0},
};

// Filled when the field is absent or blank.
constexpr TextDefault kTextsWhenBlank[] = {
    {&DetailsInput::care_text_en,
     "Machine wash cold with similar colours. Do not bleach. Tumble dry low. Warm iron if needed."},
    {&DetailsInput::sampling_standard, "ISO 2859-1"},
    {&DetailsInput::inspection_level, "General II"},
    {&DetailsInput::sampling_type, "Single"},
    {&DetailsInput::main_label_spec,
     "Woven main label — confirm material, fold, dimensions and content"},
    {&DetailsInput::care_label_spec,
     "Printed care/content label — confirm material, dimensions, fibre content, care symbols and "
     "origin"},
    {&DetailsInput::hangtag_spec, "Hangtag — confirm board, dimensions, attachment and content"},
    {&DetailsInput::carton_marks, "Style / colour / size ratio / quantity / PO — confirm"},
    {&DetailsInput::barcode_spec, "Confirm symbology and placement (polybag / hangtag / carton)"},
    {&DetailsInput::notes_to_factory,
     "No deviation from this pack without written approval. Submit a measurement report with each "
     "sample stage; lab-dip approval in writing before bulk fabric."},
};

// Filled when absent or an empty list.
constexpr const char* kCareSymbols[] = {"wash_30", "do_not_bleach", "tumble_low", "warm_iron"};

struct RatioRow {
  const char* size;
  int64_t garments;
};

// Also the size list when a pack names none; one full curve makes 11 garments.
constexpr RatioRow kProductionRatio[] = {{"S", 2}, {"M", 3}, {"L", 3}, {"XL", 2}, {"XXL", 1}};

bool absent_or_blank(const std::optional<std::string>& value) {
  return !value || text::is_blank(*value);
}

// A ratio that names at least one size.
bool has_sized_ratio(const Json& ratio) {
  // Only the presence of a size key counts; the quantities are not looked at.
  return ratio.is_object() && !ratio.empty();
}

}  // namespace

// The kids test is a plain substring test, so "Kidswear" counts too, and it is made before the
// curve: sizes S, M, XL give 1, 1, 1 for kids and 2, 3, 2 otherwise.
Json starter_production_ratio(std::string_view style_text, const std::vector<std::string>& sizes) {
  const bool kids = contains(text::ascii_lower(style_text), "kid");
  auto garments = [&](std::string_view size) -> int64_t {
    if (kids) return 1;
    for (const auto& row : kProductionRatio) {
      if (size == row.size) return row.garments;
    }
    return 1;  // a size the letter curve does not know: an even share
  };
  Json ratio = Json::object();
  if (sizes.empty()) {
    for (const auto& row : kProductionRatio) ratio[row.size] = garments(row.size);
  }
  // Sizes are keys, so a label listed twice still yields one entry.
  for (const auto& size : sizes) ratio[size] = garments(size);
  return ratio;
}

// These three fields stand for the whole quality group: with them set, another empty field of the
// group does not start a fill by itself.
bool details_need_quality_defaults(const VersionDetails& row) {
  return !row.aql_major || absent_or_blank(row.sampling_standard) ||
         absent_or_blank(row.notes_to_factory);
}

std::optional<DetailsInput> build_default_details(const std::optional<VersionDetails>& row,
                                                  std::string_view style_text,
                                                  const std::vector<std::string>& sizes,
                                                  const std::optional<std::string>& composition) {
  if (row && !absent_or_blank(row->care_text_en) && !details_need_quality_defaults(*row) &&
      has_sized_ratio(row->production_ratio)) {
    return std::nullopt;
  }
  // Starting from the stored values lets each test below see what is there; only a version without
  // a row starts empty.
  DetailsInput in = row ? details_input_from_row(*row) : DetailsInput{};
  for (const auto& d : kTextsWhenAbsent) {
    if (!(in.*d.field)) in.*d.field = d.value;
  }
  for (const auto& d : kNumbersWhenAbsent) {
    // Tests presence, not the number, so a stored 0 stays.
    if (!(in.*d.field)) in.*d.field = d.value;
  }
  for (const auto& d : kTextsWhenBlank) {
    if (absent_or_blank(in.*d.field)) in.*d.field = d.value;
  }
  if (!in.care_symbols || in.care_symbols->empty()) {
    in.care_symbols.emplace(std::begin(kCareSymbols), std::end(kCareSymbols));
  }
  if (!in.production_ratio || !has_sized_ratio(*in.production_ratio)) {
    in.production_ratio = starter_production_ratio(style_text, sizes);
  }
  // Reached only by a row that got past the early return, so a blank fibre content alone does not
  // cause a save.
  if (absent_or_blank(in.fibre_content) && !absent_or_blank(composition)) {
    in.fibre_content = composition;
  }
  return in;
}

}  // namespace loomaris::lab::starter
