/*
 * Finds room in a page box for measuring lines with a label and two arrowheads, and for badges
 * beside a single point. The search is greedy: requests are served in order, each tries a fixed
 * list of positions, best first, and takes the first that fits. A Room remembers what earlier
 * marks and the drawing's outline occupy, and nothing placed is moved again. A request that finds
 * no position is reported by its index. mark_boxes later rebuilds the boxes of a placed mark with
 * the same helpers the search used.
 */
#include "flats/mark_placement.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pdf/winansi.hpp"

namespace loomaris::flats {

namespace {

// Marks keep this far inside the box, off the card's border.
constexpr double kInset = 3;
// And this far from one another.
constexpr double kGap = 1.5;
// How far a moved line steps aside each time.
constexpr double kStep = 12;
// The arrowheads, as marks.cpp draws them.
constexpr double kHeadLength = 7;
constexpr double kHeadHalfWidth = 2.6;

pdf::PdfRect grown(const pdf::PdfRect& r, double by) {
  return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// The list must not be empty, because its first point starts the bounds.
pdf::PdfRect box_of_points(std::initializer_list<pdf::PdfPoint> points) {
  double x0 = points.begin()->x, x1 = x0, y0 = points.begin()->y, y1 = y0;
  for (pdf::PdfPoint p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// A long label widens the box sideways only; its height stays twice the radius.
pdf::PdfRect disc_box(pdf::PdfPoint centre, double radius, std::string_view label) {
  const double half = mark_disc_half_width(radius, label);
  return {centre.x - half, centre.y - radius, 2 * half, 2 * radius};
}

struct Direction {
  double ux = 1;
  double uy = 0;
  double length = 0;
};

Direction direction(pdf::PdfPoint a, pdf::PdfPoint b) {
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  // Dividing by such a length would give a meaningless direction. Callers recognise the case by
  // the length 0, not by the vector.
  if (d < 1e-9) return {1, 0, 0};
  return {(b.x - a.x) / d, (b.y - a.y) / d, d};
}

// The arrowhead at `tip` pointing along (ux, uy) away from the line's body.
pdf::PdfRect head_box(pdf::PdfPoint tip, double ux, double uy) {
  const double nx = -kHeadHalfWidth * uy;
  const double ny = kHeadHalfWidth * ux;
  // The base lies kHeadLength from the tip along (ux, uy). A tip at (100, 50) with direction (1,
  // 0) gives a box from x 100 to 107 and y 47.4 to 52.6.
  return box_of_points({tip,
                        {tip.x + kHeadLength * ux + nx, tip.y + kHeadLength * uy + ny},
                        {tip.x + kHeadLength * ux - nx, tip.y + kHeadLength * uy - ny}});
}

// Two lines that would be read as one: nearly parallel, close, and sharing
// more than a few points of their length.
bool runs_along(const PageSegment& s, const PageSegment& t) {
  const Direction u = direction(s.a, s.b);
  const Direction v = direction(t.a, t.b);
  if (u.length < 1 || v.length < 1) return false;
  // The cross product of two unit vectors is the sine of their angle, so 0.08 allows about 4.6
  // degrees, whichever way each line runs.
  if (std::abs(u.ux * v.uy - u.uy * v.ux) > 0.08) return false;
  const double nx = -u.uy;
  const double ny = u.ux;
  // Signed distances of t's ends from the endless line through s. One end within 5 points is
  // enough to count as close.
  const double da = (t.a.x - s.a.x) * nx + (t.a.y - s.a.y) * ny;
  const double db = (t.b.x - s.a.x) * nx + (t.b.y - s.a.y) * ny;
  if (std::min(std::abs(da), std::abs(db)) > 5) return false;
  const double pa = (t.a.x - s.a.x) * u.ux + (t.a.y - s.a.y) * u.uy;
  const double pb = (t.b.x - s.a.x) * u.ux + (t.b.y - s.a.y) * u.uy;
  // Both lines are measured along s. With s 100 long and t reaching from 90 to 130, the overlap is
  // 100 - 90 = 10; lines that lie apart give a negative value.
  const double overlap = std::min(u.length, std::max(pa, pb)) - std::max(0.0, std::min(pa, pb));
  return overlap > 5;
}

double distance_to_segment(pdf::PdfPoint c, const PageSegment& s) {
  const Direction u = direction(s.a, s.b);
  // The clamp keeps the nearest point on the segment itself; a segment of no length becomes a
  // plain point distance.
  const double along = std::clamp((c.x - s.a.x) * u.ux + (c.y - s.a.y) * u.uy, 0.0, u.length);
  return std::hypot(c.x - s.a.x - along * u.ux, c.y - s.a.y - along * u.uy);
}

// What is occupied so far, in three lists with different rules: boxes may not overlap, lines may
// cross but not run along each other, and labels are kept again as circles to test lines against.
// The queries change nothing, so a rejected candidate leaves no trace; take its parts only once
// every test has passed.
class Room {
 public:
  explicit Room(const pdf::PdfRect& box)
      : inner_{box.x + kInset, box.y + kInset, box.width - 2 * kInset, box.height - 2 * kInset} {}

  bool free(const pdf::PdfRect& r) const {
    if (!rect_inside(r, inner_)) return false;
    // Growing only the new box is enough to keep kGap between the two.
    const pdf::PdfRect wide = grown(r, kGap);
    return std::none_of(taken_.begin(), taken_.end(),
                        [&](const pdf::PdfRect& t) { return rects_overlap(wide, t); });
  }
  bool inside(pdf::PdfPoint p) const {
    return p.x >= inner_.x && p.x <= inner_.x + inner_.width && p.y >= inner_.y &&
           p.y <= inner_.y + inner_.height;
  }
  bool along_a_line(const PageSegment& s) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const PageSegment& t) { return runs_along(s, t); });
  }
  // Whether a disc at `c` would cover one of the lines placed so far.
  bool on_a_line(pdf::PdfPoint c, double radius) const {
    return std::any_of(lines_.begin(), lines_.end(), [&](const PageSegment& t) {
      return distance_to_segment(c, t) < radius + kGap;
    });
  }
  // Whether the line would run through one of the labels placed so far.
  bool through_a_label(const PageSegment& s) const {
    return std::any_of(labels_.begin(), labels_.end(),
                       [&](const std::pair<pdf::PdfPoint, double>& l) {
                         // The stored radius is the label's half width, so a wide label counts as
                         // a circle that reaches above and below its box.
                         return distance_to_segment(l.first, s) < l.second + kGap;
                       });
  }
  void take_label(pdf::PdfPoint c, double radius) { labels_.push_back({c, radius}); }
  void take(const pdf::PdfRect& r) { taken_.push_back(r); }
  void take_line(const PageSegment& s) { lines_.push_back(s); }

 private:
  pdf::PdfRect inner_;
  std::vector<pdf::PdfRect> taken_;
  std::vector<PageSegment> lines_;
  std::vector<std::pair<pdf::PdfPoint, double>> labels_;
};

// The side a line moves to: away from the drawing's middle, or the label's
// side for a line through the middle.
double preferred_side(pdf::PdfPoint a, pdf::PdfPoint b, pdf::PdfPoint centre, bool label_left) {
  const Direction u = direction(a, b);
  const double nx = -u.uy;
  const double ny = u.ux;
  const double away = ((a.x + b.x) / 2 - centre.x) * nx + ((a.y + b.y) / 2 - centre.y) * ny;
  if (std::abs(away) > 4) return away > 0 ? 1 : -1;
  if (std::abs(nx) > 1e-9) return (nx < 0) == label_left ? 1 : -1;
  return ny > 0 ? 1 : -1;  // a horizontal line through the middle: above
}

// Tries the parallel positions in turn and, for each, the label positions. The result keeps the
// measured ends from and to beside the shifted ends a and b that are to be drawn.
std::optional<PlacedMark> place_line(Room& room, pdf::PdfPoint from, pdf::PdfPoint to,
                                     pdf::PdfPoint centre, const MarkRequest& request) {
  const Direction u = direction(from, to);
  if (u.length < 1) return std::nullopt;  // nothing to measure between
  const double nx = -u.uy;
  const double ny = u.ux;
  const double side = preferred_side(from, to, centre, request.label_left);
  const double radius = mark_disc_radius(true, request.label);
  // Tidy first: the line clear of the labels so far and its label clear of
  // the lines; only when nothing tidy is left, over them.
  for (bool tidy : {true, false}) {
    // Multiples of kStep, nearest first and the preferred side before the other, up to 36 points
    // away.
    for (double offset : {0.0, 1.0, -1.0, 2.0, -2.0, 3.0, -3.0}) {
      const double d = offset * side * kStep;
      const pdf::PdfPoint a{from.x + d * nx, from.y + d * ny};
      const pdf::PdfPoint b{to.x + d * nx, to.y + d * ny};
      if (!room.inside(a) || !room.inside(b)) continue;
      // This test holds in the untidy pass too, as do the box tests; only the two checks between
      // lines and labels are relaxed there.
      if (room.along_a_line({a, b})) continue;
      if (tidy && room.through_a_label({a, b})) continue;
      // Below 2 * 7 + 2 * 1.5 = 17 points the heads do not fit between the ends, so they are
      // turned to lie beyond them.
      const bool outside = u.length < 2 * kHeadLength + 2 * kGap;
      const double head = outside ? -1 : 1;
      const pdf::PdfRect head_a = head_box(a, head * u.ux, head * u.uy);
      const pdf::PdfRect head_b = head_box(b, -head * u.ux, -head * u.uy);
      if (!room.free(head_a) || !room.free(head_b)) continue;
      // Neither head is in the room yet, so they are compared directly. Boxes of slanted heads are
      // roomy: at 45 degrees a 20 point line leaves only about 0.6 between them and is refused.
      if (rects_overlap(grown(head_a, kGap), head_b)) continue;
      // The label: on the line near its middle, else off to the free side.
      std::vector<double> asides = {0};
      // A short line never carries its label on itself; a longer one tries that first and goes
      // aside only afterwards.
      if (u.length < 44)
        asides = {13 * side, -13 * side, 24 * side, -24 * side};
      else
        asides.insert(asides.end(), {13 * side, -13 * side});
      for (double aside : asides) {
        for (double t : {0.5, 0.38, 0.62, 0.26, 0.74, 0.14, 0.86}) {
          const pdf::PdfPoint c{a.x + t * (b.x - a.x) + aside * nx,
                                a.y + t * (b.y - a.y) + aside * ny};
          const pdf::PdfRect disc = disc_box(c, radius, request.label);
          if (!room.free(disc)) continue;
          // The mark's own line is not in the room yet, which is what lets its label sit on it.
          // Taking the line earlier would rule that out.
          if (tidy && room.on_a_line(c, radius)) continue;
          if (rects_overlap(grown(disc, kGap), head_a) || rects_overlap(grown(disc, kGap), head_b))
            continue;
          room.take(disc);
          room.take(head_a);
          room.take(head_b);
          room.take_line({a, b});
          room.take_label(c, mark_disc_half_width(radius, request.label));
          // The leading 0 is a placeholder for the request index, which place_marks fills in.
          return PlacedMark{0, true, from, to, a, b, c, outside};
        }
      }
    }
  }
  return std::nullopt;
}

// Circles round the point, starting in the direction away from the middle. With the middle at
// (100, 100) and the point at (200, 100), the first try is (230, 100), the next about (227.2,
// 112.7). Lines are not consulted here, but the badge is recorded as a label, so later lines avoid
// it in their tidy pass.
std::optional<PlacedMark> place_badge(Room& room, pdf::PdfPoint at, pdf::PdfPoint centre,
                                      const MarkRequest& request) {
  Direction out = direction(centre, at);
  // A point at the middle has no outward direction, so the search starts to the right.
  if (out.length < 1) out = {1, 0, 0};
  const double radius = mark_disc_radius(false, request.label);
  const double base = std::atan2(out.uy, out.ux);
  for (double distance : {30.0, 44.0, 20.0}) {
    for (double turn : {0.0, 25.0, -25.0, 50.0, -50.0, 80.0, -80.0, 120.0, -120.0, 180.0}) {
      const double angle = base + turn * std::numbers::pi / 180;
      const pdf::PdfPoint c{at.x + distance * std::cos(angle), at.y + distance * std::sin(angle)};
      const pdf::PdfRect disc = disc_box(c, radius, request.label);
      if (!room.free(disc)) continue;
      room.take(disc);
      room.take_label(c, mark_disc_half_width(radius, request.label));
      return PlacedMark{0, false, at, at, at, at, c};
    }
  }
  return std::nullopt;
}

}  // namespace

double mark_disc_radius(bool line, std::string_view label) {
  // Badges with labels of three bytes or more get 10; "12" gets 8, and so does any label on a
  // line.
  return line || label.size() < 3 ? 8 : 10;
}

double mark_disc_half_width(double radius, std::string_view label) {
  const double text = pdf::measure_text_width(label, true, 8);
  // Text up to 14 wide fits a radius of 8; at 15 the half width becomes (15 + 6) / 2 = 10.5,
  // leaving 3 points at each end.
  return text <= 2 * radius - 2 ? radius : (text + 6) / 2;
}

bool rects_overlap(const pdf::PdfRect& a, const pdf::PdfRect& b) {
  // Strict comparisons: boxes that only share an edge do not overlap.
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

bool rect_inside(const pdf::PdfRect& inner, const pdf::PdfRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}

// Pass the label the mark was placed with, since the disc's size is worked out from it again. The
// disc comes first, then the heads at a and b.
std::vector<pdf::PdfRect> mark_boxes(const PlacedMark& mark, std::string_view label) {
  std::vector<pdf::PdfRect> boxes{disc_box(mark.label, mark_disc_radius(mark.line, label), label)};
  if (mark.line) {
    const Direction u = direction(mark.a, mark.b);
    const double head = mark.heads_outside ? -1 : 1;
    boxes.push_back(head_box(mark.a, head * u.ux, head * u.uy));
    boxes.push_back(head_box(mark.b, -head * u.ux, -head * u.uy));
  }
  return boxes;
}

MarkPlacement place_marks(const pdf::PdfRect& box, pdf::PdfPoint centre,
                          const std::vector<MarkRequest>& requests,
                          const std::vector<PageSegment>& outline) {
  Room room(box);
  // The outline goes in before any mark and only as lines: measuring lines may cross it but not
  // run along it, and arrowheads are not tested against it.
  for (const PageSegment& edge : outline) room.take_line(edge);
  MarkPlacement out;
  for (size_t i = 0; i < requests.size(); ++i) {
    const MarkRequest& r = requests[i];
    // Order is priority, as an earlier request takes its place before later ones are tried. A
    // request with a second point becomes a line, one without it a badge.
    std::optional<PlacedMark> m =
        r.to ? place_line(room, r.from, *r.to, centre, r) : place_badge(room, r.from, centre, r);
    if (!m) {
      out.unplaced.push_back(i);
      continue;
    }
    m->request = i;
    out.placed.push_back(*m);
  }
  return out;
}

}  // namespace loomaris::flats
