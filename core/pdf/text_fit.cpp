/*
 * Cuts texts into lines or shortens them so that they fit a width in points. Two wrapping methods
 * exist side by side: wrap_text_lines measures each candidate line as a whole and leaves long
 * words unbroken, while break_text_lines hands each piece between line feeds to break_piece, which
 * adds up character widths and cuts long words. Both shortening functions go through ellipsize.
 * Texts are walked by code point, so a cut never falls inside a UTF-8 sequence.
 */
#include "pdf/text_fit.hpp"

#include "pdf/winansi.hpp"
#include "text/unicode.hpp"

namespace loomaris::pdf {

namespace {

constexpr std::string_view kEllipsis = "\u2026";

// The words of a text: the runs between Unicode white space.
std::vector<std::string_view> split_words(std::string_view text) {
  // The words are views into the given text, not copies, so that text must outlive them.
  std::vector<std::string_view> words;
  size_t pos = 0;
  size_t start = std::string_view::npos;
  while (pos < text.size()) {
    // The position is kept before next_code_point moves it on: a word starts at its first
    // character and ends just before the white space.
    size_t here = pos;
    bool space = text::is_unicode_white_space(text::next_code_point(text, pos));
    if (space) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, here - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = here;
    }
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

// A text cut into characters, each with its UTF-8 start and its width
// contribution in thousandths (bold already applied). Summing the
// contributions left to right gives exactly what measure_text_width sums.
struct MeasuredChars {
  std::vector<size_t> starts;  // one per character, then the text's end
  std::vector<double> widths;  // one per character

  MeasuredChars(std::string_view text, bool bold) {
    size_t pos = 0;
    while (pos < text.size()) {
      starts.push_back(pos);
      double w = winansi_glyph_width(winansi_byte(text::next_code_point(text, pos)));
      widths.push_back(bold ? w * 1.02 : w);
    }
    // The extra entry lets a caller take starts[k + 1] - starts[k] as the byte length of the last
    // character too.
    starts.push_back(text.size());
  }
  size_t count() const { return widths.size(); }
};

double thousandths_to_points(double sum, double size) {
  return sum * size / 1000.0;
}

// Tracking counts once for each gap, so n characters get n - 1 of them. Three characters of 1500
// thousandths together at size 10 with tracking 0.1 take 15 + 2 x 0.1 x 10 = 17 points.
double spaced(double sum, size_t chars, double size, double tracking) {
  double width = thousandths_to_points(sum, size);
  if (chars >= 2) width += static_cast<double>(chars - 1) * tracking * size;
  return width;
}

// The longest prefix followed by "…" that fits, or "…" alone; the text itself
// when it fits whole.
std::string ellipsize(std::string_view text, bool bold, double size, double tracking,
                      double max_width) {
  MeasuredChars chars(text, bold);
  // prefix[k] is the width of the first k characters, so each shorter candidate is tested without
  // adding up its characters again.
  std::vector<double> prefix(chars.count() + 1, 0.0);
  for (size_t i = 0; i < chars.count(); ++i) prefix[i + 1] = prefix[i] + chars.widths[i];
  if (spaced(prefix[chars.count()], chars.count(), size, tracking) <= max_width) {
    return std::string(text);
  }
  // The same width winansi_glyph_width gives the byte of "…"; the two must stay equal.
  double ellipsis = bold ? 556 * 1.02 : 556;
  // k is the number of characters kept and runs from one less than the whole down to 1: five
  // characters are tried as 4, 3, 2 and 1. The ellipsis counts as a character, hence k + 1. If
  // nothing fits, the bare ellipsis is returned even when it is wider than max_width.
  for (size_t k = chars.count(); k-- > 1;) {
    if (spaced(prefix[k] + ellipsis, k + 1, size, tracking) <= max_width) {
      return std::string(text.substr(0, chars.starts[k])) + std::string(kEllipsis);
    }
  }
  return std::string(kEllipsis);
}

// Lays out one piece (no line feed inside) into `lines`.
void break_piece(std::string_view piece, bool bold, double size, double max_width,
                 std::vector<std::string>& lines) {
  // The width of a blank, equal to the first entry of the Helvetica table; it is added by hand
  // because split_words drops the blanks.
  const double space = bold ? 278 * 1.02 : 278;
  std::string current;
  double current_sum = 0;
  for (std::string_view word : split_words(piece)) {
    MeasuredChars chars(word, bold);
    if (!current.empty()) {
      double sum = current_sum + space;
      for (double w : chars.widths) sum += w;
      if (thousandths_to_points(sum, size) <= max_width) {
        current += ' ';
        current += word;
        current_sum = sum;
        continue;
      }
      lines.push_back(std::move(current));
      // A moved-from string has no specified content, so it is cleared before the next word starts
      // the line.
      current.clear();
      current_sum = 0;
    }
    // The word starts a line; one too wide is cut into the longest prefixes
    // that fit (widths are positive, so the first character that overflows
    // ends the prefix), at least one character each.
    size_t first = 0;
    // At size 10 and a width of 12, a word of five letters "a" (556 each) measures 5.56, 11.12,
    // then 16.68 points. Two letters fit, so "aa" and "aa" become lines and the last "a" stays in
    // current for the following words to join.
    for (;;) {
      size_t rest_chars = chars.count() - first;
      double sum = 0;
      size_t fitting = 0;
      while (fitting < rest_chars) {
        double next = sum + chars.widths[first + fitting];
        if (thousandths_to_points(next, size) > max_width) break;
        sum = next;
        ++fitting;
      }
      if (fitting == rest_chars || rest_chars < 2) {
        // A single last character too wide for the column is kept anyway; its width was not summed
        // in the loop and is added here.
        if (fitting != rest_chars) sum += chars.widths[first];
        current = std::string(word.substr(chars.starts[first]));
        current_sum = sum;
        break;
      }
      // Taking at least one character keeps the loop moving when not even the first one fits.
      size_t take = fitting == 0 ? 1 : fitting;
      lines.emplace_back(
          word.substr(chars.starts[first], chars.starts[first + take] - chars.starts[first]));
      first += take;
    }
  }
  // Pushed even when empty, which is how a piece without words yields its empty line.
  lines.push_back(std::move(current));
}

}  // namespace

std::vector<std::string> wrap_text_lines(std::string_view text, double size, double tracking,
                                         double max_width) {
  std::vector<std::string> lines;
  std::string current;
  for (std::string_view word : split_words(text)) {
    std::string candidate = current.empty() ? std::string(word) : current + " " + std::string(word);
    // The test for an empty line comes first, so a word wider than max_width is accepted as a line
    // of its own instead of leaving an empty line before it.
    if (current.empty() || spaced_text_width(candidate, true, size, tracking) <= max_width) {
      current = std::move(candidate);
    } else {
      lines.push_back(std::move(current));
      current = std::string(word);
    }
  }
  if (!current.empty()) lines.push_back(std::move(current));
  if (lines.empty()) lines.emplace_back();
  return lines;
}

std::vector<std::string> break_text_lines(std::string_view text, bool bold, double size,
                                          double max_width) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    // A text ending in a line feed gets one more, empty line: "a\n" gives "a" and "". By then
    // start equals the text's size, which find and substr both accept.
    size_t feed = text.find('\n', start);
    break_piece(text.substr(start, feed == std::string_view::npos ? feed : feed - start), bold,
                size, max_width, lines);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return lines;
}

std::string fit_text_with_ellipsis(std::string_view text, bool bold, double size,
                                   double max_width) {
  return ellipsize(text, bold, size, 0, max_width);
}

std::string ellipsize_label(std::string_view text, double tracking, double max_width) {
  return ellipsize(text, true, 7, tracking, max_width);
}

std::string strip_continued_suffix(std::string_view title) {
  constexpr std::string_view kMark = "(continued)";
  // White space may take several bytes in UTF-8, so the lambda steps back to the start of the last
  // character before decoding it. The probe copy takes the advance, leaving back as the place to
  // cut.
  auto trim_end = [](std::string_view t) {
    while (!t.empty()) {
      size_t back = t.size() - 1;
      while (back > 0 && !text::is_char_boundary(t, back)) --back;
      size_t probe = back;
      if (!text::is_unicode_white_space(text::next_code_point(t, probe))) break;
      t = t.substr(0, back);
    }
    return t;
  };
  std::string_view t = trim_end(title);
  // Repeated marks go one by one: "Fabrics (continued) (continued)" ends as "Fabrics", and a title
  // made of marks alone ends empty.
  while (t.size() >= kMark.size() && t.substr(t.size() - kMark.size()) == kMark) {
    t = trim_end(t.substr(0, t.size() - kMark.size()));
  }
  return std::string(t);
}

}  // namespace loomaris::pdf
