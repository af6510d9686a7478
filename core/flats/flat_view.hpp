// A flat sketch view as the rest of the system holds it: outlines, detail
// lines and buttons in the 768 x 512 drawing frame of the flats, given as
// fractions (x of 768 from the left, y of 512 from the top, y growing
// downward). The PDF documents draw these and the pack view sends them to the
// interface; neither owns the geometry.
#pragma once

#include <vector>

namespace loomaris::flats {

inline constexpr double kFlatFrameWidth = 768;
inline constexpr double kFlatFrameHeight = 512;

// A point in the drawing frame: frame units in the built-in geometry,
// fractions of the frame in a view.
struct FramePoint {
  double x = 0;
  double y = 0;
};

// A detail line of a view: solid or dashed, open or closed.
struct FlatDetail {
  std::vector<FramePoint> pts;
  bool dash = false;
  bool closed = false;
};

// A circle (a button): centre as fractions, radius a fraction of 768.
struct FlatCircle {
  double x = 0;
  double y = 0;
  double r = 0;
};

struct FlatView {
  std::vector<std::vector<FramePoint>> outline;  // polygons
  std::vector<FlatDetail> details;
  std::vector<FlatCircle> circles;
};

}  // namespace loomaris::flats
