/*
 * Turns the starter builders' inputs into rows shaped like stored ones, so tests can link callouts
 * and place diagram anchors without saving anything. Each function builds the defaults of one
 * class, copies the fields those steps need and numbers the rows in order. The three id ranges
 * start 100 apart, which keeps the kinds distinct.
 */
#include "lab/starter_support.hpp"

#include "lab/starter/bom.hpp"
#include "lab/starter/construction.hpp"
#include "lab/starter/poms.hpp"

namespace loomaris::testing {

std::vector<lab::ConstructionOp> stored_starter_ops(std::string_view garment_class) {
  std::vector<lab::ConstructionOp> out;
  for (const auto& in : lab::starter::build_default_construction_ops(garment_class)) {
    lab::ConstructionOp op;
    // The size is read before the row is added, so ids run 100, 101, 102.
    op.id = 100 + static_cast<int64_t>(out.size());
    op.op_no = in.op_no;
    op.operation = in.operation;
    op.detail = in.detail;
    op.stitch_type = in.stitch_type;
    op.sort_order = in.sort_order;
    out.push_back(op);
  }
  return out;
}

std::vector<lab::BomLine> stored_starter_bom(std::string_view garment_class) {
  std::vector<lab::BomLine> out;
  for (const auto& in : lab::starter::build_default_bom(garment_class, {}, {}, {})) {
    lab::BomLine line;
    line.id = 200 + static_cast<int64_t>(out.size());
    line.line_code = in.line_code;
    line.group_name = in.group_name;
    line.component = in.component;
    line.detail = in.detail;
    line.placement = in.placement;
    line.sort_order = in.sort_order;
    out.push_back(line);
  }
  return out;
}

std::vector<lab::Pom> stored_starter_poms(std::string_view garment_class) {
  std::vector<lab::Pom> out;
  for (const auto& in : lab::starter::build_default_poms(garment_class)) {
    lab::Pom pom;
    pom.id = 300 + static_cast<int64_t>(out.size());
    pom.code = in.code;
    pom.name = in.name;
    // Coordinates are not copied, so the placement step sees each POM as unplaced.
    pom.diagram_view = in.diagram_view;
    pom.sort_order = in.sort_order;
    out.push_back(pom);
  }
  return out;
}

}  // namespace loomaris::testing
