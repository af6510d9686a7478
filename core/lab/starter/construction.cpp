/*
 * Turns a garment class word into a numbered sewing sequence. template_of picks one of three
 * constant tables, build_default_construction_ops copies its rows into input records, and
 * machine_for_stitch_type reads each row's stitch type text to add the machine and stitch class.
 * The wording of a table cell is therefore also input to the keyword tests, so rewording one can
 * change the machine or the finished dimension. No state is kept between calls.
 */
#include "lab/starter/construction.hpp"

#include <span>

#include "lab/starter/class_lookup.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab::starter {

namespace {

struct OpRow {
  // Compared whole by the callout linking in callouts.cpp for texts such as "Join shoulder seams",
  // so a reworded cell there no longer links.
  const char* operation;
  const char* stitch_type;
  // A row with 0 also gets no seam allowance and no SPI tolerance, as the pressing and bar-tack
  // rows show.
  double spi;  // 0: none
  const char* detail;
};

// Every class word not listed below.
constexpr OpRow kKnitTop[] = {
    {"Join shoulder seams", "Flatlock / overlock", 12, "Shoulder tape where specified"},
    {"Attach neck rib / collar", "Overlock + topstitch", 12, "Neck opening per POM, rib lies flat"},
    {"Set sleeves", "Overlock", 12, "Ease distributed, no puckering"},
    {"Close side seams", "Overlock", 12, "Match at armhole and hem"},
    {"Hem sleeve + bottom", "Coverstitch", 12, "Hem width 2 cm, even"},
    {"Attach labels", "Single needle lockstitch", 12, "Main label centred at back neck"},
    {"Final press + QC measure", "Steam press", 0, "Measure all POMs on base size"},
};

constexpr OpRow kBottoms[] = {
    {"Join front/back panels", "Single needle lockstitch / overlock", 11, "1 cm seam allowance"},
    {"Attach pockets", "Single needle lockstitch", 11, "Pocket opening bar-tacked"},
    {"Fly + zipper insertion", "Single needle lockstitch", 11, "Zip runs smooth, topstitch even"},
    {"Close inseam / side seams", "Chainstitch / overlock", 11, "Legs matched at hem"},
    {"Attach waistband", "Single needle lockstitch", 11, "Waistband even, button aligned"},
    {"Hem leg opening", "Single needle lockstitch", 11, "Hem width 2 cm"},
    {"Bar-tack stress points", "Bar-tack machine", 0, "Pocket corners, fly base, belt loops"},
    {"Final press + QC measure", "Steam press", 0, "Measure all POMs on base size"},
};

constexpr OpRow kWovenShirt[] = {
    {"Join shoulder seams", "Single needle lockstitch", 12, "1 cm seam allowance, press open"},
    {"Attach collar / band", "Single needle lockstitch", 12, "Collar points sharp and even"},
    {"Set sleeves", "Single needle lockstitch", 12, "Ease distributed, no puckering"},
    {"Close side seams", "Single needle lockstitch / overlock", 12, "Match at armhole and hem"},
    {"Attach cuffs", "Single needle lockstitch", 12, "Cuff opening per POM"},
    {"Front placket + buttonholes", "Lockstitch + buttonhole machine", 12,
     "Button spacing even, first button at neck"},
    {"Hem bottom", "Single needle lockstitch", 12, "Hem width 2 cm, even"},
    {"Bar-tack stress points", "Bar-tack machine", 0, "Pocket corners and slit tops"},
    {"Final press + QC measure", "Steam press", 0, "Measure all POMs on base size"},
};

struct Template {
  std::string_view garment_class;
  std::span<const OpRow> rows;
};

// Words match whole and in exact case: "Shirt" would find no row and take the knit-top sequence.
constexpr Template kTemplates[] = {
    {"shirt", kWovenShirt}, {"panjabi", kWovenShirt}, {"skirt", kBottoms},
    {"shorts", kBottoms},   {"trousers", kBottoms},
};

// Tried in order on the lower-cased stitch type; a rule needs both of its
// keywords (the second may be empty).
struct MachineRule {
  std::string_view keyword;
  // An empty string is found in every text, so it adds no condition.
  std::string_view also;
  const char* machine;
  const char* iso_stitch_class;  // null: none
};

// Order decides the result. "Single needle lockstitch / overlock" meets the combined rule and gets
// "301 + 504"; with the plain overlock rule first it would get "504". "Chainstitch / overlock"
// likewise stops at overlock, before the chainstitch rule.
constexpr MachineRule kMachineRules[] = {
    {"coverstitch", "", "Coverstitch machine", "605"},
    {"flatlock", "", "Flatlock machine", "607"},
    {"overlock", "lockstitch", "Lockstitch + overlock", "301 + 504"},
    {"overlock", "", "Overlock machine", "504"},
    {"chainstitch", "", "Chainstitch machine", "401"},
    {"buttonhole", "", "Buttonhole machine", "304"},
    {"bar-tack", "", "Bar-tack machine", "304"},
    {"press", "", "Steam press", nullptr},
};
// Plain "Single needle lockstitch" holds none of the keywords above and ends here.
constexpr MachineRule kOtherStitch = {"", "", "Single-needle lockstitch machine", "301"};

std::span<const OpRow> template_of(std::string_view garment_class) {
  const Template* t = row_for_class<Template>(kTemplates, garment_class);
  return t ? t->rows : kKnitTop;
}

}  // namespace

MachineAndStitchClass machine_for_stitch_type(std::string_view stitch_type) {
  std::string lower = text::ascii_lower(stitch_type);
  // Starting at the fallback keeps the pointer valid when the loop finds nothing.
  const MachineRule* rule = &kOtherStitch;
  for (const auto& r : kMachineRules) {
    if (contains(lower, r.keyword) && contains(lower, r.also)) {
      rule = &r;
      break;
    }
  }
  MachineAndStitchClass out{rule->machine, std::nullopt};
  // A std::string may not be built from a null pointer, so pressing leaves the class absent.
  if (rule->iso_stitch_class != nullptr) out.iso_stitch_class = rule->iso_stitch_class;
  return out;
}

std::vector<ConstructionOpInput> build_default_construction_ops(std::string_view garment_class) {
  auto rows = template_of(garment_class);
  std::vector<ConstructionOpInput> ops;
  ops.reserve(rows.size());
  for (size_t p = 0; p < rows.size(); ++p) {
    const OpRow& row = rows[p];
    ConstructionOpInput op;
    op.op_no = static_cast<int64_t>(p) + 1;
    op.sort_order = static_cast<int64_t>(p);
    op.operation = row.operation;
    op.stitch_type = row.stitch_type;
    op.detail = row.detail;
    op.critical = p == 0;
    if (row.spi > 0) {
      op.spi = row.spi;
      op.seam_allowance_value = 1;
      op.seam_allowance_unit = "cm";
      op.spi_tolerance = 1;
    }
    auto machine = machine_for_stitch_type(row.stitch_type);
    op.machine = std::move(machine.machine);
    op.iso_stitch_class = std::move(machine.iso_stitch_class);
    // Looks at the operation, not the detail: "Hem bottom" counts, while "Close side seams" does
    // not, though its detail ends in "hem".
    if (contains(text::ascii_lower(op.operation), "hem"))
      op.finished_dimension = "2 cm finished hem";
    ops.push_back(std::move(op));
  }
  return ops;
}

}  // namespace loomaris::lab::starter
