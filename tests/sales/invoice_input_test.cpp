// The invoice's input is read from the stored order before anything is
// drawn, with a fixed number of statements however many lines the order
// holds; size rows go to their own lines whatever order their ids are in, a
// style gone from the table prints by its id, and the renderer draws from
// the record alone (a hand-made record passes qpdf and reads in pdftotext).
#include <gtest/gtest.h>

#include "exports/export_fixture.hpp"
#include "sales/invoice_input.hpp"
#include "sales/invoice_pdf.hpp"
#include "sales_fixture.hpp"
#include "support/statement_trace.hpp"

namespace loomaris {
namespace {

using testing::SalesWorkspace;
using testing::StatementTrace;

// A new order of `lines` lines, each of its own style and two sizes.
int64_t order_of(SalesWorkspace& ws, int lines) {
  Json body = Json::array();
  for (int i = 0; i < lines; ++i) {
    const int64_t style =
        ws.style("ST-" + std::to_string(ws.db().query_int64("SELECT COUNT(*) FROM styles")), 100.0);
    body.push_back(SalesWorkspace::sized_line(
        style, "Navy", R"([{"size_label":"S","qty":1},{"size_label":"M","qty":2}])"));
  }
  return ws.create_order(body);
}

TEST(InvoiceInput, StatementsDoNotGrowWithTheLines) {
  SalesWorkspace ws;
  const int64_t small = order_of(ws, 2);
  const int64_t large = order_of(ws, 60);
  int statements[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    StatementTrace count(ws.db());
    const sales::InvoiceInput input =
        sales::read_invoice_input(ws.db(), i == 0 ? small : large, "5 Mar 2027");
    EXPECT_EQ(input.items.size(), i == 0 ? 2u : 60u);
    statements[i] = count.count();
  }
  EXPECT_EQ(statements[0], statements[1]);
  EXPECT_LE(statements[1], 4);
}

TEST(InvoiceInput, SizesGoToTheirLinesAndAGoneStylePrintsItsId) {
  SalesWorkspace ws;
  const int64_t pj = ws.style("PJ-01", 2500.0);
  const int64_t ku = ws.style("KU-02", 2.5, 1, "Kurta");
  const int64_t order = ws.order(1, "confirmed", "paid", 1000);
  // Size rows of the two lines interleaved by id; a third line without sizes.
  ws.db().exec(
      "INSERT INTO sales_order_lines (id, sales_order_id, style_id, colourway, unit_price_minor, "
      "qty, line_total_minor, size_unspecified) VALUES "
      "(7, 1, 1, 'Navy', 100, 3, 300, 0), (8, 1, 2, 'Sand', 100, 5, 500, 0), "
      "(9, 1, 2, 'Rust', 100, 2, 200, 1);"
      "INSERT INTO sales_order_sizes (id, line_id, size_label, qty) VALUES "
      "(1, 8, 'L', 4), (2, 7, 'S', 1), (3, 8, 'XL', 1), (4, 7, 'M', 2);");
  ASSERT_EQ(pj, 1);
  ASSERT_EQ(ku, 2);
  sales::InvoiceInput input = sales::read_invoice_input(ws.db(), order, "5 Mar 2027");
  ASSERT_EQ(input.items.size(), 3u);
  EXPECT_EQ(input.items[0][0], "PJ-01 — Panjabi");
  EXPECT_EQ(input.items[0][2], "S x 1, M x 2");
  EXPECT_EQ(input.items[1][0], "KU-02 — Kurta");
  EXPECT_EQ(input.items[1][2], "L x 4, XL x 1");
  EXPECT_EQ(input.items[2][2], "size not recorded");

  ws.db().exec("PRAGMA foreign_keys = OFF; DELETE FROM styles WHERE id = 2;");
  input = sales::read_invoice_input(ws.db(), order, "5 Mar 2027");
  EXPECT_EQ(input.items[0][0], "PJ-01 — Panjabi");
  EXPECT_EQ(input.items[1][0], "style-2");
  EXPECT_EQ(input.items[2][0], "style-2");
}

TEST(InvoiceInput, TheRendererDrawsAHandMadeRecord) {
  sales::InvoiceInput input;
  input.order_no = "SO-77";
  input.facts = {{"Order", "SO-77"}, {"Customer", "Tania Akter"}};
  input.items = {{"TS-1 — Tee", "White", "M x 1", "1", "900.00 BDT", "900.00 BDT"}};
  input.totals = {{"Total", "900.00 BDT"}};
  input.brand = "Nakshi House";
  input.creation_date = "D:20270305100000Z";
  testing::TempDir dir;
  const std::filesystem::path path =
      pdf::test::write_kept_pdf(dir.path(), "SO-77.pdf", sales::render_invoice_pdf(input));
  pdf::test::ToolRun check = pdf::test::run_tool("qpdf --check " + pdf::test::quoted(path));
  EXPECT_EQ(check.status, 0) << check.out;
  const std::string text = testing::pdf_text(path);
  for (const char* expected : {"INVOICE", "SO-77", "Nakshi House", "Tania Akter", "TS-1 — Tee",
                               "900.00 BDT", "Invoice SO-77 · Page 1 of 1"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

}  // namespace
}  // namespace loomaris
