// A measurement as people type it: a plain decimal ("27", "27.5", "-0.5") or
// a fraction in the forms tape measures and size guides use: "27 1/2",
// "27-1/2", "27½", "27 ½", "1/2", "½" (the Unicode vulgar fractions ½ ⅓ ⅔ ¼ ¾
// ⅕ ⅖ ⅗ ⅘ ⅙ ⅚ ⅐ ⅛ ⅜ ⅝ ⅞ ⅑ ⅒). One optional sign ("+" or "-") leads the whole
// text; spaces and tabs around it are ignored. A fraction after a whole
// number must be proper (below 1); its denominator is never 0. The interface's
// reader (ui/src/shell/measurementText.ts) accepts exactly the same forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace loomaris::text {

struct MeasurementText {
  double value = 0;
  // The typed text without the blanks around it, when it was written as a
  // fraction (the form to show again); none for a plain decimal.
  std::optional<std::string> display;
};

// None for anything else: "abc", "", "1/0", "27 1/2/3", "27 3/2", "27.5 1/2",
// "1e3", a value too large for a double.
std::optional<MeasurementText> read_measurement_text(std::string_view text);

}  // namespace loomaris::text
