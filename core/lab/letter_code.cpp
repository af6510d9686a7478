/*
 * Builds the letters from last to first, one base-26 digit per pass.
 */
#include "lab/letter_code.hpp"

namespace loomaris::lab {

std::string letter_code(int64_t n) {
  std::string code;
  while (n > 0) {
    // Makes digits 0 to 25: 26 becomes 25, Z, and leaves 0.
    --n;
    code.insert(code.begin(), static_cast<char>('A' + n % 26));
    n /= 26;
  }
  return code;
}

}  // namespace loomaris::lab
