// Writing a whole buffer to a file opened with the system's own calls (the
// writers that must choose how a file is created: owner-only, never through
// a link, never over an existing name).
#pragma once

#include <string_view>

namespace loomaris {

// Writes every byte to the open descriptor (again after an interruption).
// Answers 0, or the errno of the first failure.
int write_all(int fd, std::string_view bytes);

// The same, then closes the descriptor. Answers 0, or the errno of the first failure; the
// descriptor is closed either way.
int write_all_and_close(int fd, std::string_view bytes);

}  // namespace loomaris
