// The starter rows of a class as a version stores them: each input with a row
// id (100 upward for operations, 200 upward for BOM lines, 300 upward for
// POMs), for the steps that link or place stored rows.
#pragma once

#include <string_view>
#include <vector>

#include "lab/section_rows.hpp"

namespace loomaris::testing {

std::vector<lab::ConstructionOp> stored_starter_ops(std::string_view garment_class);
std::vector<lab::BomLine> stored_starter_bom(std::string_view garment_class);
std::vector<lab::Pom> stored_starter_poms(std::string_view garment_class);

}  // namespace loomaris::testing
