// Starter construction operations: the template of each class, the machine
// and ISO stitch class read from the stitch type, and the fields that follow
// from an operation's SPI and name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lab/starter/construction.hpp"

namespace loomaris {
namespace {

using namespace lab::starter;

// The mixed texts pin which keyword wins. Coverstitch and flatlock beat overlock, lockstitch with
// overlock gives the combined machine, overlock beats chainstitch, and buttonhole beats
// lockstitch. Reordering the checks in machine_for_stitch_type can therefore change results. "Bar
// tack" without the hyphen is not recognised and, like "Blind hem" and empty text, falls to the
// single-needle default with 301.
TEST(StarterConstruction, MachineAndStitchClassFromTheStitchType) {
  struct Case {
    const char* stitch_type;
    const char* machine;
    // Empty for pressing, which makes no stitch; text that is merely unrecognised still gets 301.
    std::optional<std::string> iso;
  } cases[] = {
      {"Coverstitch", "Coverstitch machine", "605"},
      {"COVERSTITCH / overlock", "Coverstitch machine", "605"},
      {"Flatlock / overlock", "Flatlock machine", "607"},
      {"Single needle lockstitch / overlock", "Lockstitch + overlock", "301 + 504"},
      {"Overlock + topstitch", "Overlock machine", "504"},
      {"Chainstitch / overlock", "Overlock machine", "504"},
      {"Chainstitch", "Chainstitch machine", "401"},
      {"Lockstitch + buttonhole machine", "Buttonhole machine", "304"},
      {"Bar-tack machine", "Bar-tack machine", "304"},
      {"Bar tack", "Single-needle lockstitch machine", "301"},
      {"Steam press", "Steam press", std::nullopt},
      {"Single needle lockstitch", "Single-needle lockstitch machine", "301"},
      {"Blind hem", "Single-needle lockstitch machine", "301"},
      {"", "Single-needle lockstitch machine", "301"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stitch_type);
    auto m = machine_for_stitch_type(c.stitch_type);
    EXPECT_EQ(m.machine, c.machine);
    EXPECT_EQ(m.iso_stitch_class, c.iso);
  }
}

// Three templates cover the eleven classes: 7 operations by default, 8 for bottoms and 9 for shirt
// and panjabi. The sixth operation is compared because it tells the three apart, whereas the first
// is shared by the 7 and 9 step ones.
TEST(StarterConstruction, TemplateByClass) {
  struct Case {
    const char* garment_class;
    size_t count;
    const char* first;
    const char* sixth;
  } cases[] = {
      {"tshirt", 7, "Join shoulder seams", "Attach labels"},
      {"polo", 7, "Join shoulder seams", "Attach labels"},
      {"hoodie", 7, "Join shoulder seams", "Attach labels"},
      {"dress", 7, "Join shoulder seams", "Attach labels"},
      {"blazer", 7, "Join shoulder seams", "Attach labels"},
      {"saree", 7, "Join shoulder seams", "Attach labels"},
      {"skirt", 8, "Join front/back panels", "Hem leg opening"},
      {"shorts", 8, "Join front/back panels", "Hem leg opening"},
      {"trousers", 8, "Join front/back panels", "Hem leg opening"},
      {"shirt", 9, "Join shoulder seams", "Front placket + buttonholes"},
      {"panjabi", 9, "Join shoulder seams", "Front placket + buttonholes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.garment_class);
    auto ops = build_default_construction_ops(c.garment_class);
    // Fatal, so that ops[5] and back() below are known to exist.
    ASSERT_EQ(ops.size(), c.count);
    EXPECT_EQ(ops[0].operation, c.first);
    EXPECT_EQ(ops[5].operation, c.sixth);
    EXPECT_EQ(ops.back().operation, "Final press + QC measure");
    for (size_t p = 0; p < ops.size(); ++p) {
      // Operation numbers count from 1 and sort orders from 0, so the last trousers operation has
      // number 8 and sort order 7.
      EXPECT_EQ(ops[p].op_no, static_cast<int64_t>(p + 1));
      EXPECT_EQ(ops[p].sort_order, static_cast<int64_t>(p));
      // The first operation of every template must be critical and no other may be.
      EXPECT_EQ(ops[p].critical, p == 0) << ops[p].operation;
      // The builder receives only the garment class and no BOM, so it has no line id to link the
      // thread to.
      EXPECT_FALSE(ops[p].thread_bom_line_id);
      EXPECT_TRUE(ops[p].stitch_type && ops[p].detail && ops[p].machine);
    }
  }
}

TEST(StarterConstruction, FieldsOfAnOperation) {
  auto trousers = build_default_construction_ops("trousers");
  const auto& join = trousers[0];
  EXPECT_EQ(join.machine, "Lockstitch + overlock");
  EXPECT_EQ(join.iso_stitch_class, "301 + 504");
  // The seam allowance of 1 cm and the tolerance of 1 below go with this SPI; the operations
  // without one, checked next, have neither.
  EXPECT_EQ(join.spi, 11);
  EXPECT_EQ(join.seam_allowance_value, 1);
  EXPECT_EQ(join.seam_allowance_unit, "cm");
  EXPECT_EQ(join.spi_tolerance, 1);
  EXPECT_EQ(join.detail, "1 cm seam allowance");

  // No SPI: no seam allowance and no SPI tolerance either.
  for (const auto& op : {trousers[6], trousers[7]}) {
    SCOPED_TRACE(op.operation);
    EXPECT_FALSE(op.spi || op.seam_allowance_value || op.seam_allowance_unit || op.spi_tolerance);
  }
  EXPECT_EQ(trousers[6].machine, "Bar-tack machine");
  EXPECT_EQ(trousers[7].machine, "Steam press");
  EXPECT_FALSE(trousers[7].iso_stitch_class);

  // Only an operation named for a hem gets the finished hem.
  auto hemmed = [](const std::vector<lab::ConstructionOpInput>& ops) {
    std::vector<std::string> out;
    for (const auto& op : ops) {
      // Gathers the names of all operations with a finished dimension, so comparing the whole list
      // also proves that the others have none.
      if (op.finished_dimension) {
        // Has to be a non-fatal check: the ASSERT macros return without a value, which does not
        // compile in a lambda that returns a vector.
        EXPECT_EQ(op.finished_dimension, "2 cm finished hem");
        out.push_back(op.operation);
      }
    }
    return out;
  };
  EXPECT_EQ(hemmed(trousers), std::vector<std::string>{"Hem leg opening"});
  EXPECT_EQ(hemmed(build_default_construction_ops("tshirt")),
            std::vector<std::string>{"Hem sleeve + bottom"});
  EXPECT_EQ(hemmed(build_default_construction_ops("shirt")),
            std::vector<std::string>{"Hem bottom"});

  // Named shirt but built for panjabi, which uses the same nine-step template.
  auto shirt = build_default_construction_ops("panjabi");
  EXPECT_EQ(shirt[5].machine, "Buttonhole machine");
  EXPECT_EQ(shirt[5].iso_stitch_class, "304");
  auto knit = build_default_construction_ops("tshirt");
  EXPECT_EQ(knit[0].machine, "Flatlock machine");
  // Class 605 shows that the fifth knit operation was read as coverstitch, while the first, on the
  // flatlock machine, was not.
  EXPECT_EQ(knit[4].iso_stitch_class, "605");
}

}  // namespace
}  // namespace loomaris
