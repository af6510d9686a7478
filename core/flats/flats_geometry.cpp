#include "flats/flats_geometry.hpp"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "json/positioned_reader.hpp"
#include "json/record_decoder.hpp"

namespace loomaris::flats {

namespace {

constexpr std::string_view kBuiltInGeometry =
#include "flats/flats_geometry_text.inc"
    ;

using json::PositionedValue;

// A failure of the read at a byte of the text; the position is added once,
// where the read gives up, so that inner attempts can be dropped whole.
struct ReadFailure {
  std::string message;
  size_t offset = 0;
};

// Turns a message of the record decoder into a failure at `offset`, so that
// this reader words its faults exactly as the other record readers do.
[[noreturn]] void fail_at(size_t offset, const std::function<void()>& raise) {
  try {
    raise();
  } catch (const json::DecodeError& e) {
    throw ReadFailure{e.message(), offset};
  }
  throw ReadFailure{"invalid value", offset};
}

[[noreturn]] void fail_type(const PositionedValue& v, std::string_view expected) {
  fail_at(v.offset, [&] { json::fail_invalid_type(v.value, expected); });
}

double read_number(const PositionedValue& v) {
  if (!v.value.is_number()) fail_type(v, "f64");
  return v.value.get<double>();
}

std::string read_text(const PositionedValue& v) {
  if (!v.value.is_string()) fail_type(v, "a string");
  return v.value.get<std::string>();
}

bool read_flag(const PositionedValue& v) {
  if (!v.value.is_boolean()) fail_type(v, "a boolean");
  return v.value.get<bool>();
}

template <typename Element>
std::vector<Element> read_list(const PositionedValue& v,
                               Element (*read_element)(const PositionedValue&)) {
  if (!v.is_array()) fail_type(v, "a sequence");
  std::vector<Element> out;
  out.reserve(v.items.size());
  for (const PositionedValue& item : v.items) out.push_back(read_element(item));
  return out;
}

// An array of exactly `count` elements, each element's kind checked by the caller.
const std::vector<PositionedValue>& fixed_array(const PositionedValue& v, size_t count) {
  std::string expected = "an array of length " + std::to_string(count);
  if (!v.is_array()) fail_type(v, expected);
  if (v.items.size() != count) {
    // Too few is noticed at the closing bracket, too many at the first extra element.
    size_t at = v.items.size() < count ? v.end_offset : v.items[count].offset;
    fail_at(at, [&] { json::fail_invalid_length(v.items.size(), expected); });
  }
  return v.items;
}

FramePoint read_point(const PositionedValue& v) {
  const auto& xy = fixed_array(v, 2);
  return {read_number(xy[0]), read_number(xy[1])};
}

std::vector<FramePoint> read_polygon(const PositionedValue& v) {
  return read_list(v, read_point);
}

CircleSpec read_circle(const PositionedValue& v) {
  const auto& c = fixed_array(v, 3);
  return {read_number(c[0]), read_number(c[1]), read_number(c[2])};
}

PomAnchor read_anchor(const PositionedValue& v) {
  const auto& a = fixed_array(v, 6);
  return {read_number(a[0]), read_number(a[1]), read_number(a[2]),
          read_number(a[3]), read_text(a[4]),   read_text(a[5])};
}

// A map: entries in document order, a repeated key overwriting the earlier one.
template <typename Map>
Map read_map(const PositionedValue& v,
             typename Map::mapped_type (*read_value)(const PositionedValue&)) {
  if (!v.is_object()) fail_type(v, "a map");
  Map out;
  for (size_t i = 0; i < v.items.size(); ++i) out[v.keys[i]] = read_value(v.items[i]);
  return out;
}

PomAnchorMap read_anchor_map(const PositionedValue& v) {
  return read_map<PomAnchorMap>(v, read_anchor);
}

// ---- Records: fields by name from an object, or by position from an array ----

template <typename R>
struct FieldRule {
  std::string_view name;
  bool required;
  void (*read)(R&, const PositionedValue&);
};

enum class ArrayForm { Allowed, Refused };

// Keys outside the table are skipped whole; a table key seen twice fails at
// its second occurrence; the first missing required field (in table order)
// fails at the closing brace, the others take their empty defaults.
template <typename R, size_t N>
R read_record(const PositionedValue& v, std::string_view type_name,
              const std::array<FieldRule<R>, N>& fields, ArrayForm array_form) {
  R record{};
  if (v.is_object()) {
    std::array<bool, N> seen{};
    for (size_t m = 0; m < v.items.size(); ++m) {
      for (size_t f = 0; f < N; ++f) {
        if (fields[f].name != v.keys[m]) continue;
        if (seen[f]) {
          fail_at(v.key_offsets[m], [&] { json::fail_duplicate_field(fields[f].name); });
        }
        seen[f] = true;
        fields[f].read(record, v.items[m]);
        break;
      }
    }
    for (size_t f = 0; f < N; ++f) {
      if (!seen[f] && fields[f].required) {
        fail_at(v.end_offset, [&] { json::fail_missing_field(fields[f].name); });
      }
    }
    return record;
  }
  if (v.is_array() && array_form == ArrayForm::Allowed) {
    for (size_t f = 0; f < N; ++f) {
      if (f < v.items.size()) {
        fields[f].read(record, v.items[f]);
      } else if (fields[f].required) {
        fail_at(v.end_offset,
                [&] { json::fail_invalid_length(f, json::record_count_text(type_name, N)); });
      }
    }
    if (v.items.size() > N) {
      fail_at(v.items[N].offset,
              [&] { json::fail_invalid_length(v.items.size(), "fewer elements in array"); });
    }
    return record;
  }
  fail_type(v, type_name);
}

DetailSpec read_styled_detail(const PositionedValue& v) {
  static const std::array<FieldRule<DetailSpec>, 3> kFields{{
      {"pts", true, [](DetailSpec& d, const PositionedValue& x) { d.pts = read_polygon(x); }},
      {"dash", false, [](DetailSpec& d, const PositionedValue& x) { d.dash = read_flag(x); }},
      {"closed", false, [](DetailSpec& d, const PositionedValue& x) { d.closed = read_flag(x); }},
  }};
  return read_record(v, "struct variant DetailSpec::Styled", kFields, ArrayForm::Refused);
}

// A bare point list when it is one, else the styled form; when neither fits,
// one message whatever made each attempt fail.
DetailSpec read_detail(const PositionedValue& v) {
  try {
    if (v.is_array()) return DetailSpec{read_polygon(v), false, false};
    if (v.is_object()) return read_styled_detail(v);
  } catch (const ReadFailure&) {
  }
  throw ReadFailure{"data did not match any variant of untagged enum DetailSpec", v.offset};
}

CalloutSpec read_callout(const PositionedValue& v) {
  static const std::array<FieldRule<CalloutSpec>, 4> kFields{{
      {"x", true, [](CalloutSpec& c, const PositionedValue& x) { c.x = read_number(x); }},
      {"y", true, [](CalloutSpec& c, const PositionedValue& x) { c.y = read_number(x); }},
      {"feature", true, [](CalloutSpec& c, const PositionedValue& x) { c.feature = read_text(x); }},
      {"ref", false,
       [](CalloutSpec& c, const PositionedValue& x) {
         if (x.value.is_null()) {
           c.ref.reset();
         } else {
           c.ref = read_text(x);
         }
       }},
  }};
  return read_record(v, "struct CalloutSpec", kFields, ArrayForm::Allowed);
}

ViewSpec read_view(const PositionedValue& v) {
  static const std::array<FieldRule<ViewSpec>, 4> kFields{{
      {"outline", false,
       [](ViewSpec& s, const PositionedValue& x) { s.outline = read_list(x, read_polygon); }},
      {"details", false,
       [](ViewSpec& s, const PositionedValue& x) { s.details = read_list(x, read_detail); }},
      {"circles", false,
       [](ViewSpec& s, const PositionedValue& x) { s.circles = read_list(x, read_circle); }},
      {"callouts", false,
       [](ViewSpec& s, const PositionedValue& x) { s.callouts = read_list(x, read_callout); }},
  }};
  return read_record(v, "struct ViewSpec", kFields, ArrayForm::Allowed);
}

ClassSpec read_class(const PositionedValue& v) {
  static const std::array<FieldRule<ClassSpec>, 3> kFields{{
      {"front", true, [](ClassSpec& c, const PositionedValue& x) { c.front = read_view(x); }},
      {"back", true, [](ClassSpec& c, const PositionedValue& x) { c.back = read_view(x); }},
      {"pom_overrides", false,
       [](ClassSpec& c, const PositionedValue& x) { c.pom_overrides = read_anchor_map(x); }},
  }};
  return read_record(v, "struct ClassSpec", kFields, ArrayForm::Allowed);
}

Spec read_spec(const PositionedValue& v) {
  using ClassMap = decltype(Spec::classes);
  static const std::array<FieldRule<Spec>, 2> kFields{{
      {"classes", true,
       [](Spec& s, const PositionedValue& x) { s.classes = read_map<ClassMap>(x, read_class); }},
      {"pom_anchors_default", false,
       [](Spec& s, const PositionedValue& x) { s.pom_anchors_default = read_anchor_map(x); }},
  }};
  return read_record(v, "struct Spec", kFields, ArrayForm::Allowed);
}

}  // namespace

Spec parse_flats_geometry(std::string_view text) {
  PositionedValue root = json::parse_positioned(text);
  try {
    return read_spec(root);
  } catch (const ReadFailure& failure) {
    throw json::DecodeError(failure.message + json::position_suffix(text, failure.offset));
  }
}

const Spec& load_flats_geometry() {
  static const Spec spec = [] {
    try {
      return parse_flats_geometry(kBuiltInGeometry);
    } catch (const json::DecodeError& e) {
      std::fprintf(stderr, "flats_geometry.json must parse: %s\n", e.message().c_str());
      std::abort();
    }
  }();
  return spec;
}

}  // namespace loomaris::flats
