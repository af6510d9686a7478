// Text for the HTML pages that the benchmarks have a browser print.
#pragma once

#include <string>
#include <string_view>

namespace loomaris::benchtools {

// The text with "&", "<" and ">" written as entities; with `line_breaks`, a
// line feed as "<br>".
inline std::string html_escape(std::string_view text, bool line_breaks = false) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\n':
        out += line_breaks ? "<br>" : "\n";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace loomaris::benchtools
