// The letters a point of measure is coded by when it has no code of its own.
#pragma once

#include <cstdint>
#include <string>

namespace loomaris::lab {

// Spreadsheet-style column letters (bijective base 26) for n >= 1: 1 A, 26 Z,
// 27 AA, 702 ZZ, 703 AAA; empty for n < 1.
std::string letter_code(int64_t n);

}  // namespace loomaris::lab
