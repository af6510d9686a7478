// Error texts that leave the computer (the support bundle) may carry reply
// bodies or addresses with credentials. They go out with every URL's user
// part, query and fragment cut, bearer tokens and secret-looking fields
// blanked, and cut to a bounded length.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace loomaris::workspace {

// The scrubbed text, at most `max_chars` code points; invalid UTF-8 is
// replaced by U+FFFD first.
std::string scrub_error_text(std::string_view text, size_t max_chars = 200);

}  // namespace loomaris::workspace
