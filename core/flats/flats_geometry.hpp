// The built-in geometry of the flat sketches: one JSON document, carried in the
// program as text and read once, on first use, into a read-only Spec. It holds
// ten garment classes, each with a front and a back view and its own
// point-of-measure anchors, and the default anchors that serve every class.
//
// Every coordinate lies in one frame 768 wide and 512 high, origin at the top
// left, y growing downward. Records are objects whose keys not named here are
// ignored; a field given twice in one record is an error, while a key given
// twice in a map (the classes, the anchor keywords) keeps its last value.
// Spec, ClassSpec, ViewSpec and CalloutSpec may also be written as an array of
// their fields in the order below, trailing optional fields left off.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "flats/flat_view.hpp"

namespace loomaris::flats {

// A line of construction detail. Written either as a bare array of points (a
// solid open line) or as {"pts": [...], "dash": bool, "closed": bool} with both
// flags false when left out; a flag of any other type, null included, fails.
struct DetailSpec {
  std::vector<FramePoint> pts;  // frame units
  bool dash = false;
  bool closed = false;
};

// A button or an eyelet: [x, y, r].
struct CircleSpec {
  double x = 0;
  double y = 0;
  double r = 0;
};

struct CalloutSpec {
  double x = 0;  // required, as are y and feature
  double y = 0;
  std::string feature;
  // The keyword other areas match against operations and BOM lines; null or
  // left out means none.
  std::optional<std::string> ref;
};

struct ViewSpec {
  std::vector<std::vector<FramePoint>> outline;  // closed polygons, the first point not repeated
  std::vector<DetailSpec> details;
  std::vector<CircleSpec> circles;
  std::vector<CalloutSpec> callouts;
};

// [x, y, x2, y2, view, label_side]: the measuring line, the view that carries
// it ("front" or "back") and the side its label stands on ("left" or
// "right"), the two texts copied as they stand.
struct PomAnchor {
  double x = 0;
  double y = 0;
  double x2 = 0;
  double y2 = 0;
  std::string view;
  std::string label_side;
};

// Anchors by keyword, a lower-case fragment of a point-of-measure name, in
// ascending byte order (the order lookups break ties by).
using PomAnchorMap = std::map<std::string, PomAnchor, std::less<>>;

struct ClassSpec {
  ViewSpec front;  // required, as is back
  ViewSpec back;
  PomAnchorMap pom_overrides;  // take precedence over the defaults
};

struct Spec {
  std::map<std::string, ClassSpec, std::less<>> classes;  // required
  PomAnchorMap pom_anchors_default;
};

// The document read into a Spec. Throws json::DecodeError naming what failed
// and where ("missing field `front` at line 3 column 14").
Spec parse_flats_geometry(std::string_view text);

// The process-wide Spec of the built-in document, parsed by the first call
// (callers racing on it wait for that one parse) and never changed after; it
// is read from any thread without a lock. A built-in document that does not
// parse stops the program with "flats_geometry.json must parse: <reason>".
const Spec& load_flats_geometry();

}  // namespace loomaris::flats
