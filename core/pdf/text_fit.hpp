// Fitting text to widths: cutting a text into lines for a column, shortening
// a text with an ellipsis, and the title mark of continuation pages. Widths are
// those of measure_text_width (built-in Helvetica metrics, bold x 1.02).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace loomaris::pdf {

// Greedy word wrap of table header labels, always measured bold and with
// letter spacing (tracking is a fraction of the size): words are the runs
// between Unicode white space; a word wider than the width stands alone on its
// line, unbroken. Never empty: a text without words gives one empty line.
std::vector<std::string> wrap_text_lines(std::string_view text, double size, double tracking,
                                         double max_width);

// The lines of a text for a column: every line feed starts a new line (an
// empty piece gives an empty line), the words of each piece fill lines
// greedily joined by one blank, and a word wider than the width - wherever it
// stands on the line - is cut into the longest prefixes that fit (at least one
// character each), the fitting rest going on with the following words. No
// letter spacing. Never empty.
std::vector<std::string> break_text_lines(std::string_view text, bool bold, double size,
                                          double max_width);

// The text when it fits; otherwise the longest prefix (whole characters) that
// fits followed by "…", or "…" alone.
std::string fit_text_with_ellipsis(std::string_view text, bool bold, double size, double max_width);

// The same for labels: measured bold at 7 pt with letter spacing.
std::string ellipsize_label(std::string_view text, double tracking, double max_width);

// The title without trailing white space and without every trailing
// "(continued)" mark and the white space before it.
std::string strip_continued_suffix(std::string_view title);

}  // namespace loomaris::pdf
