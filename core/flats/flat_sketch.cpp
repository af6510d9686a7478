/*
 * Turns the parsed geometry into the fresh, frame-fractional records the headers promise. The
 * sketch and callout lookups both go through resolve_class, so they agree on which class an
 * unknown key gets, while the anchor lookup skips it and falls back to the default anchors
 * instead. The overloads without a Spec pass in the process-wide one from load_flats_geometry.
 * Pointers into the Spec are used only inside a call; results hold scaled copies. The JSON writers
 * work on those copies and do no further scaling.
 */
#include "flats/flat_sketch.hpp"

#include <cstdio>
#include <cstdlib>

#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::flats {

namespace {

constexpr std::string_view kFallbackClass = "tshirt";

// The key is copied from the map, so it names the class really served, not the one asked for. The
// pointer leads into the caller's Spec and must not outlive it.
struct ResolvedClass {
  std::string key;
  const ClassSpec* spec = nullptr;
};

// The class by exact key, else the fallback; without the fallback the
// built-in document is broken, which no lookup can make up for.
ResolvedClass resolve_class(const Spec& spec, std::string_view class_key) {
  if (auto it = spec.classes.find(class_key); it != spec.classes.end()) {
    return {it->first, &it->second};
  }
  if (auto it = spec.classes.find(kFallbackClass); it != spec.classes.end()) {
    return {it->first, &it->second};
  }
  std::fputs("the fallback class must exist in the spec\n", stderr);
  std::abort();
}

// The axes have different divisors, so equal fractions are not equal lengths: (384, 256) becomes
// (0.5, 0.5). Scale back to frame units before measuring a distance or an angle.
FramePoint scaled(FramePoint p) {
  return {p.x / kFlatFrameWidth, p.y / kFlatFrameHeight};
}

std::vector<FramePoint> scaled(const std::vector<FramePoint>& points) {
  std::vector<FramePoint> out;
  out.reserve(points.size());
  for (FramePoint p : points) out.push_back(scaled(p));
  return out;
}

// The longest keyword occurring in the name; among equally long ones the first
// in key order, since a later one replaces the best only when strictly longer.
const PomAnchor* best_keyword(const PomAnchorMap& anchors, std::string_view lowered_name) {
  const PomAnchor* best = nullptr;
  size_t best_length = 0;
  for (const auto& [keyword, anchor] : anchors) {
    if (lowered_name.find(keyword) == std::string_view::npos) continue;
    // The null test lets an empty keyword match, since its length 0 never exceeds best_length. For
    // "sleeve length", the keywords "length" and "sleeve" both have 6 letters; "length" comes
    // first and stays.
    if (best == nullptr || keyword.size() > best_length) {
      best = &anchor;
      best_length = keyword.size();
    }
  }
  return best;
}

Json point_json(FramePoint p) {
  return Json::array({p.x, p.y});
}

Json points_json(const std::vector<FramePoint>& points) {
  Json out = Json::array();
  for (FramePoint p : points) out.push_back(point_json(p));
  return out;
}

}  // namespace

FlatView clone_flat_view(const ViewSpec& view) {
  FlatView out;
  out.outline.reserve(view.outline.size());
  for (const auto& polygon : view.outline) out.outline.push_back(scaled(polygon));
  out.details.reserve(view.details.size());
  for (const DetailSpec& d : view.details) out.details.push_back({scaled(d.pts), d.dash, d.closed});
  out.circles.reserve(view.circles.size());
  for (const CircleSpec& c : view.circles) {
    // The radius is divided by the width alone, so 7.68 becomes 0.01 and must be multiplied by 768
    // again, never by 512.
    out.circles.push_back({c.x / kFlatFrameWidth, c.y / kFlatFrameHeight, c.r / kFlatFrameWidth});
  }
  return out;
}

FlatSketch lookup_flat_sketch(const Spec& spec, std::string_view class_key) {
  ResolvedClass found = resolve_class(spec, class_key);
  return {found.key, clone_flat_view(found.spec->front), clone_flat_view(found.spec->back)};
}

FlatSketch lookup_flat_sketch(std::string_view class_key) {
  return lookup_flat_sketch(load_flats_geometry(), class_key);
}

std::vector<NumberedCallout> number_flat_callouts(const Spec& spec, std::string_view class_key) {
  ResolvedClass found = resolve_class(spec, class_key);
  std::vector<NumberedCallout> out;
  auto number_view = [&out](const char* view_name, const ViewSpec& view) {
    for (const CalloutSpec& c : view.callouts) {
      // The number comes from the size before the push, and both views share one list: three front
      // callouts take 1 to 3 and the back starts at 4. Swapping the two calls below would renumber
      // everything.
      out.push_back({text::uint_to_text(out.size() + 1), view_name, c.feature, c.ref.value_or(""),
                     c.x / kFlatFrameWidth, c.y / kFlatFrameHeight});
    }
  };
  number_view("front", found.spec->front);
  number_view("back", found.spec->back);
  return out;
}

std::vector<NumberedCallout> number_flat_callouts(std::string_view class_key) {
  return number_flat_callouts(load_flats_geometry(), class_key);
}

std::optional<ResolvedPomAnchor> resolve_pom_anchor(std::string_view class_key,
                                                    std::string_view pom_name) {
  const Spec& spec = load_flats_geometry();
  // Only the name is lowered. Keywords are compared as they stand, so one with an ASCII capital
  // could never match.
  std::string lowered = text::ascii_lower(pom_name);
  const PomAnchor* anchor = nullptr;
  if (auto it = spec.classes.find(class_key); it != spec.classes.end()) {
    anchor = best_keyword(it->second.pom_overrides, lowered);
  }
  // An override wins even when a longer default keyword would also match.
  if (anchor == nullptr) anchor = best_keyword(spec.pom_anchors_default, lowered);
  if (anchor == nullptr) return std::nullopt;
  return ResolvedPomAnchor{anchor->view,
                           anchor->label_side,
                           anchor->x / kFlatFrameWidth,
                           anchor->y / kFlatFrameHeight,
                           anchor->x2 / kFlatFrameWidth,
                           anchor->y2 / kFlatFrameHeight};
}

// Points are written as held, without a closing point added, so a reader must close the outline
// polygons, and the details flagged as closed, itself.
Json flat_view_to_json(const FlatView& view) {
  Json circles = Json::array();
  for (const FlatCircle& c : view.circles) circles.push_back(Json::array({c.x, c.y, c.r}));
  Json details = Json::array();
  for (const FlatDetail& d : view.details) {
    details.push_back(Json{{"closed", d.closed}, {"dash", d.dash}, {"pts", points_json(d.pts)}});
  }
  Json outline = Json::array();
  for (const auto& polygon : view.outline) outline.push_back(points_json(polygon));
  return Json{{"circles", std::move(circles)},
              {"details", std::move(details)},
              {"outline", std::move(outline)}};
}

Json flat_sketch_to_json(const FlatSketch& sketch) {
  return Json{{"back", flat_view_to_json(sketch.back)}, {"front", flat_view_to_json(sketch.front)}};
}

}  // namespace loomaris::flats
