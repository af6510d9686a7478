// What the rest of the system takes from the flats geometry: a garment class's
// two views, its callouts numbered across both views, and the measuring line of
// a point of measure found by keyword. Every record is a fresh copy whose
// coordinates are fractions of the 768 x 512 frame (x and radii divided by
// 768, y by 512, y still growing downward). All of these read the built-in
// geometry (parsing it on first use), change nothing, and may be called from
// any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "flats/flat_view.hpp"
#include "flats/flats_geometry.hpp"

namespace loomaris::flats {

// The class whose views these are: the key asked for, or "tshirt" after a fallback.
struct FlatSketch {
  std::string garment_class;
  FlatView front;
  FlatView back;
};

struct NumberedCallout {
  std::string callout_code;  // "1", "2" ... running over the front, then the back
  std::string view;          // "front" or "back"
  std::string feature;
  std::string ref;  // the keyword, empty when the callout has none
  double x = 0;
  double y = 0;
};

struct ResolvedPomAnchor {
  std::string view;
  std::string label_side;
  double x = 0;
  double y = 0;
  double x2 = 0;
  double y2 = 0;
};

// The class's front and back views. A key that the geometry does not hold
// (compared byte for byte: "Shirt" is not "shirt") serves "tshirt"; a geometry
// without "tshirt" stops the program with "the fallback class must exist in
// the spec".
FlatSketch lookup_flat_sketch(std::string_view class_key);
FlatSketch lookup_flat_sketch(const Spec& spec, std::string_view class_key);

// The class's callouts (with the same fallback), front ones first, numbered
// from 1 without restarting on the back view.
std::vector<NumberedCallout> number_flat_callouts(std::string_view class_key);
std::vector<NumberedCallout> number_flat_callouts(const Spec& spec, std::string_view class_key);

// The measuring line for a point-of-measure name: the longest keyword that
// occurs in the ASCII-lower-cased name (the first in key order among equally
// long ones), taken from the class's overrides when one matches there, else
// from the defaults. A class key not held uses the defaults alone (no
// fallback); no match gives none.
std::optional<ResolvedPomAnchor> resolve_pom_anchor(std::string_view class_key,
                                                    std::string_view pom_name);

// The view copied in document order and scaled to fractions of the frame.
FlatView clone_flat_view(const ViewSpec& view);

// {"back": view, "front": view}; the class key is not written.
Json flat_sketch_to_json(const FlatSketch& sketch);
// {"circles": [[x, y, r]...], "details": [{"closed", "dash", "pts"}...],
//  "outline": [[[x, y]...]...]}
Json flat_view_to_json(const FlatView& view);

}  // namespace loomaris::flats
