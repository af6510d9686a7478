// 6 · Bill of Materials & Construction: the BOM table of the version and,
// always on a page of its own, its construction operations, each closed by
// its notes. Lists are drawn in the snapshot's order; a cell's first line is
// its main fact and its details follow on further lines.
#include "lab/document/page_text.hpp"
#include "lab/document/sections.hpp"
#include "pdf/blocks.hpp"
#include "pdf/number_format.hpp"
#include "pdf/table.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

constexpr std::string_view kSection = "6 \u00b7 Bill of Materials & Construction";

// Starts with the component and adds one line for each further fact that is present. A supplier
// reference follows the name in brackets, as in "Supplier: Mill A (ref 204)"; without a name it
// gets a line of its own, so the reference still reaches the page.
std::string item_cell(const BomView& line) {
  std::string cell = line.component;
  if (!line.detail.empty()) cell += "\n" + line.detail;
  if (line.fabric_construction) cell += "\nConstruction: " + *line.fabric_construction;
  if (line.finish) cell += "\nFinish: " + *line.finish;
  if (line.dimension_spec) cell += "\nDimensions: " + *line.dimension_spec;
  if (line.supplier_name) {
    cell += "\nSupplier: " + *line.supplier_name;
    if (line.supplier_ref) cell += " (ref " + *line.supplier_ref + ")";
  } else if (line.supplier_ref) {
    cell += "\nSupplier ref: " + *line.supplier_ref;
  }
  return cell;
}

// The separator goes in only when text is already there, so a missing first fact leaves no dot at
// the start of the cell.
void append_piece(std::string& text, const std::string& piece) {
  if (!text.empty()) text += " \u00b7 ";
  text += piece;
}

// Builds one running line from the facts that are set. Composition "100% cotton", weight 180 with
// tolerance 5 and shrinkage limit 4 give "100% cotton · 180 GSM ±5 · max shrinkage 4%". The
// tolerance is read inside the weight's branch, so a tolerance without a weight is not printed.
std::string composition_cell(const BomView& line) {
  std::string cell = line.composition.value_or("");
  if (line.gsm) {
    append_piece(cell, pdf::format_decimal_trimmed(*line.gsm) + " GSM");
    if (line.gsm_tolerance) cell += " \u00b1" + pdf::format_decimal_trimmed(*line.gsm_tolerance);
  }
  if (line.shrinkage_limit_pct) {
    append_piece(cell,
                 "max shrinkage " + pdf::format_decimal_trimmed(*line.shrinkage_limit_pct) + "%");
  }
  return cell;
}

std::string colour_cell(const BomView& line) {
  std::string mode;
  if (line.colour_mode) {
    // The mode is copied first, so the snapshot keeps its stored spelling while the cell shows
    // "per_colourway" as "per colourway".
    mode = *line.colour_mode;
    for (char& c : mode) {
      if (c == '_') c = ' ';
    }
  }
  if (line.colour_mode && line.colour) return mode + "\n" + *line.colour;
  if (line.colour_mode) return mode;
  return line.colour.value_or("");
}

// Without a consumption the cell is a dash and the wastage is not shown either, since it is a
// share of that figure. A consumption of 0.35, unit "m" and wastage 5 give "0.35 m (+5% waste)"; a
// wastage of 0 adds nothing.
std::string quantity_cell(const BomView& line) {
  if (!line.consumption_per_pc) return std::string(kDash);
  std::string cell = pdf::format_decimal_trimmed(*line.consumption_per_pc) + " " + line.unit;
  if (line.wastage_pct > 0)
    cell += " (+" + pdf::format_decimal_trimmed(line.wastage_pct) + "% waste)";
  return cell;
}

// The ways a line counted in pieces writes its unit.
constexpr std::string_view kPieceUnits[] = {"pc", "pcs", "piece", "pieces", "ea", "each", "nos"};

// What a unit cost is a price of: the line's own unit (a fabric bought by
// the metre costs so much per metre), or "pc" for a line counted in pieces,
// however written, or without a unit.
std::string cost_unit(const std::string& unit) {
  // Trimming comes before both tests, so a unit of spaces counts as no unit and " PCS " still
  // matches "pcs". The view points into the caller's string, which is why the last return makes a
  // copy.
  const std::string_view written = text::trim_unicode_ws(unit);
  if (written.empty()) return "pc";
  for (auto piece : kPieceUnits) {
    if (text::ascii_iequals(written, piece)) return "pc";
  }
  return std::string(written);
}

// The unit cost decides the whole cell: without it the cell is a dash even when a line total is
// stored. With a unit cost but no total the bare price stands alone; with both, the price gets its
// "/ unit" and the total follows on a second line after "=".
std::string cost_cell(const BomView& line) {
  if (!line.unit_cost_minor) return std::string(kDash);
  const std::string currency = line.currency.value_or("");
  std::string unit_cost = pdf::format_money_minor(*line.unit_cost_minor, currency);
  if (!line.line_total_minor) return unit_cost;
  return unit_cost + " / " + cost_unit(line.unit) +
         "\n= " + pdf::format_money_minor(*line.line_total_minor, currency);
}

std::string operation_cell(const OpView& op) {
  std::string cell = op.operation;
  if (op.detail) cell += "\n" + *op.detail;
  if (op.finished_dimension) cell += "\nFinished: " + *op.finished_dimension;
  if (op.critical) cell += "\nCRITICAL";
  return cell;
}

// The ISO class goes under the stitch name when both are known. Either one alone fills the first
// line, so the cell has no blank line in it.
std::string stitch_cell(const OpView& op) {
  if (op.stitch_type && op.iso_stitch_class)
    return *op.stitch_type + "\nISO " + *op.iso_stitch_class;
  if (op.stitch_type) return *op.stitch_type;
  if (op.iso_stitch_class) return "ISO " + *op.iso_stitch_class;
  return "n/a";
}

// The tolerance is reached only once a value exists, so the cell cannot show a "±" with no figure
// before it.
std::string spi_cell(const OpView& op) {
  if (!op.spi) return "n/a";
  std::string cell = pdf::format_decimal_trimmed(*op.spi);
  if (op.spi_tolerance) cell += " \u00b1" + pdf::format_decimal_trimmed(*op.spi_tolerance);
  return cell;
}

std::string seam_cell(const OpView& op) {
  if (!op.seam_allowance_value) return "n/a";
  return pdf::format_decimal_trimmed(*op.seam_allowance_value) + " " +
         op.seam_allowance_unit.value_or("");
}

// One page of the section: its table at the top of the content, or the
// sentence for an empty list, and the notes that close it.
struct TablePage {
  // Both callers fill this struct by position, so a field that is added or moved here must be
  // added or moved in both initialisers too.
  std::string title;
  std::string subtitle;
  std::string empty_text;
  // Columns, headers and the cells of a row are matched by position. A new column therefore needs
  // a change in the widths, the headers and the row built by the page function.
  std::vector<pdf::TableColumn> columns;
  std::vector<std::string> headers;
  double min_row_height = 0;
  std::vector<std::string> notes;
};

// Begins the page before looking at the rows, so an empty list still gets its titled page with the
// sentence in place of the table. The early return also leaves the notes out in that case.
void draw_table_page(pdf::PdfDocument& doc, const TablePage& page,
                     const std::vector<pdf::TableRow>& rows) {
  pdf::begin_pdf_page(doc, kSection, page.title, page.subtitle, false);
  if (rows.empty()) {
    pdf::draw_paragraph(doc, page.empty_text);
    return;
  }
  pdf::TableStyle style;
  style.bold_columns = {1};
  style.min_row_height = page.min_row_height;
  double y = pdf::draw_table_at(doc, 40, 487.28, page.columns, page.headers, rows, style);
  // The panel hangs 14 below the y that the table returns, so it moves with the height of the rows
  // and has to be drawn after them.
  pdf::draw_notes_panel(doc, y - 14, page.notes);
}

void draw_bom_page(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  std::vector<pdf::TableRow> rows;
  for (const BomView& line : snapshot.bom) {
    rows.push_back({line.line_code, item_cell(line), composition_cell(line), colour_cell(line),
                    line.placement, quantity_cell(line), cost_cell(line)});
  }
  // The seven widths add up to 761.89, which from x 40 ends the table at 801.89. Widening one
  // column means taking the same amount from another to keep that right edge.
  draw_table_page(
      doc,
      {"Bill of Materials",
       "Consumption per piece at base size " + text_or_dash(snapshot.base_size) +
           "  |  colour mode per line",
       "No BOM lines recorded.",
       {{48, pdf::ColumnAlign::Center},
        {238, pdf::ColumnAlign::Left},
        {128, pdf::ColumnAlign::Left},
        {88, pdf::ColumnAlign::Left},
        {84, pdf::ColumnAlign::Left},
        {80, pdf::ColumnAlign::Center},
        {95.89, pdf::ColumnAlign::Right}},
       {"Code", "Item", "Composition", "Colour", "Placement", "Qty / pc", "Cost"},
       30,
       {"Colour mode per line: matched to body / per colourway / fixed shade / natural-clear. "
        "Substitute materials only with written approval.",
        "Consumption includes the wastage allowance shown; verify against the approved marker "
        "before bulk cutting."}},
      rows);
}

void draw_construction_page(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  std::vector<pdf::TableRow> rows;
  for (const OpView& op : snapshot.construction) {
    // The operation number is printed as stored, not counted from the row's position. A missing
    // machine leaves its cell blank, while missing stitch, SPI and seam values read "n/a".
    rows.push_back({pdf::format_plain_integer(op.op_no), operation_cell(op), stitch_cell(op),
                    spi_cell(op), seam_cell(op), op.machine.value_or("")});
  }
  // These six widths add up to 761.89 as well, so this table has the same left and right edges as
  // the one for the materials.
  draw_table_page(
      doc,
      {"Construction Operations",
       "Stitch class ISO 4915  |  SPI and seam allowance per operation",
       "No construction operations recorded.",
       {{44, pdf::ColumnAlign::Center},
        {300, pdf::ColumnAlign::Left},
        {150, pdf::ColumnAlign::Left},
        {70, pdf::ColumnAlign::Center},
        {88, pdf::ColumnAlign::Center},
        {109.89, pdf::ColumnAlign::Left}},
       {"Op", "Operation", "Stitch (ISO 4915)", "SPI", "Seam allow.", "Machine"},
       28,
       {"CRITICAL operations are inspected inline at 100% until the process is proven stable.",
        "Thread, needle and presser-foot settings follow the approved sample; record any change "
        "as a revision."}},
      rows);
}

}  // namespace

void render_bom_construction_section(pdf::PdfDocument& doc, const SnapshotView& snapshot) {
  draw_bom_page(doc, snapshot);
  draw_construction_page(doc, snapshot);
}

}  // namespace loomaris::lab
