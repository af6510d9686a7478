// The invoice through the router, checked with the outside tools: qpdf passes
// the file, pdfinfo finds A4 portrait pages, pdftotext reads the customer,
// the lines and the totals in the money form. The order keeps one asset row
// that describes the file as it stands (read with the sqlite3 shell), a
// failed write leaves no new file, and with sign-in on the request needs a
// signed-in user like every change.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/digest.hpp"
#include "exports/export_fixture.hpp"
#include "sales_fixture.hpp"
#include "support/fixed_clock.hpp"

namespace loomaris {
namespace {

namespace fs = std::filesystem;
using pdf::test::qpdf_stream_data;
using pdf::test::quoted;
using pdf::test::read_file;
using pdf::test::run_tool;
using testing::error_code;
using testing::error_message;
using testing::info_field;
using testing::pdf_info;
using testing::pdf_text;
using testing::SalesWorkspace;

// SO-1: PJ-01 Navy S 2 and M 3 at 2,500.00, 4 Kurtas in Sand sold without a
// size at 2.50; 12,510.00 in all, phone and courier given.
class Invoice : public ::testing::Test {
 protected:
  // Members are initialised in the order they are declared, and each one below uses those above
  // it: the styles need the workspace, and make_order() reads pj and ku. Reordering them would
  // have the order built from ids not yet set.
  SalesWorkspace ws;
  int64_t pj = ws.style("PJ-01", 2500.0);
  int64_t ku = ws.style("KU-02", 2.5, 1, "Kurta");
  int64_t order = make_order();

  // Runs while the fixture is being constructed, so each test starts with SO-1 already stored.
  int64_t make_order() {
    ApiReply reply = ws.call(
        "POST", "/api/v1/sales/orders",
        Json{{"customer_name", "Ayesha Rahman"},
             {"customer_phone", "01711-000000"},
             {"channel", "whatsapp"},
             {"courier", "Pathao"},
             {"lines", Json::array({SalesWorkspace::sized_line(pj, "Navy",
                                                               R"([{"size_label":"S","qty":2},
                                                                   {"size_label":"M","qty":3}])"),
                                    {{"style_id", ku},
                                     {"colourway", "Sand"},
                                     {"size_unspecified", true},
                                     {"qty", 4}}})}});
    // ASSERT macros need a function returning void, and this one returns the id. Throwing stops
    // the test before its body runs on an order that was not made.
    if (reply.status != 201) throw std::runtime_error(reply.body.dump());
    return reply.body["sales_order"]["id"].get<int64_t>();
  }
  // The id is text so that a test can send one that is not a number. The query is appended as
  // given, so the caller supplies the leading question mark and any escapes.
  ApiReply invoice(const std::string& id = "1", const std::string& query = "") {
    return ws.call("GET", "/api/v1/sales/orders/" + id + "/invoice" + query);
  }
  // Fixed to the fixture's own order; a test that invoices another order has to build its own
  // path.
  fs::path invoice_path() { return ws.dir() / "exports" / "Invoice-SO-1.pdf"; }
  // pdftotext's words of the file, one blank between them.
  std::string words(int first = 0, int last = 0) {
    std::string out;
    // Starting as if a blank had just been seen drops leading white space. Later runs shrink to
    // one blank, so "a", two newlines and "b" become "a b", while a run at the very end still
    // leaves one. Form feeds count as blanks too, which joins the text of neighbouring pages.
    bool blank = true;
    for (char c : pdf_text(invoice_path(), first, last)) {
      bool space = c == ' ' || c == '\n' || c == '\f';
      if (space && !blank) out += ' ';
      if (!space) out += c;
      blank = space;
    }
    return out;
  }
  // The digest is shown by its length, 64 for SHA-256 in hex, so expected rows can be written out
  // without knowing it. quote() makes a null job_id visible as NULL.
  std::string assets() {
    return ws.sqlite(
        "SELECT id, kind, owner_type, owner_id, original_name, mime, bytes, length(sha256), "
        "quote(job_id) FROM assets ORDER BY id");
  }
  // Tells three states apart: "(none)" when the folder does not exist, an empty string when it
  // exists but holds nothing, and otherwise each name followed by a semicolon. The directory is
  // listed in no fixed order, so comparing against several names would need a sort first.
  std::string exports_folder() {
    std::string names;
    if (!fs::exists(ws.dir() / "exports")) return "(none)";
    for (const auto& entry : fs::directory_iterator(ws.dir() / "exports")) {
      names += entry.path().filename().string() + ";";
    }
    return names;
  }
};

TEST_F(Invoice, TheFilePassesTheToolsAndReadsAsTheOrder) {
  // Both the printed date and the file's creation date are checked against this moment; with the
  // real clock they would change from run to run.
  test::FixedClock clock("2027-03-05T10:00:00Z");
  ApiReply reply = invoice();
  ASSERT_EQ(reply.status, 200) << reply.body.dump();
  const Json& facts = reply.body["invoice"];
  EXPECT_EQ(facts["file_name"], "Invoice-SO-1.pdf");
  EXPECT_EQ(facts["order_no"], "SO-1");
  EXPECT_EQ(facts["sales_order_id"], 1);
  EXPECT_EQ(fs::path(facts["path"].get<std::string>()), invoice_path());
  // Size and digest are worked out from the file on disk, so the reply is checked against what was
  // really written.
  const std::string bytes = read_file(invoice_path());
  EXPECT_EQ(facts["bytes"], static_cast<int64_t>(bytes.size()));
  EXPECT_EQ(facts["sha256"], sha256_hex(bytes));

  pdf::test::ToolRun check = run_tool("qpdf --check " + quoted(invoice_path()));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors"), std::string::npos) << check.out;
  // The field names carry pdfinfo's own padding, hence the four blanks before the page number.
  const std::string info = pdf_info(invoice_path(), 1);
  EXPECT_EQ(info_field(info, "Pages"), "1");
  EXPECT_EQ(info_field(info, "Page    1 size"), "595.28 x 841.89 pts (A4)");
  EXPECT_EQ(info_field(info, "Title"), "Invoice SO-1");
  EXPECT_EQ(info_field(info, "Subject"), "Sales invoice");
  EXPECT_EQ(info_field(info, "Keywords"), "SO-1");
  // With -isodates pdfinfo prints the date in the same form as the clock's text, so the two
  // compare directly.
  EXPECT_EQ(info_field(run_tool("pdfinfo -isodates " + quoted(invoice_path())).out, "CreationDate"),
            "2027-03-05T10:00:00Z");

  // Most of these texts run across several fields, which checks their order as well as their
  // presence. In the Panjabi line the last 5 is the quantity, 2 + 3, and 5 x 2,500.00 gives
  // 12,500.00. The Kurtas give 4 x 2.50 = 10.00.
  const std::string text = words();
  for (const char* expected :
       {"INVOICE SO-1 ORDER SO-1 DATE 5 Mar 2027 CUSTOMER Ayesha Rahman", "PHONE 01711-000000",
        "CHANNEL WhatsApp", "PAYMENT COD due", "STATUS new", "COURIER Pathao",
        "PJ-01 — Panjabi Navy S x 2, M x 3 5", "2,500.00 BDT 12,500.00 BDT",
        "KU-02 — Kurta Sand size not recorded 4 2.50 BDT 10.00 BDT", "TOTAL 12,510.00 BDT",
        "Amounts are in Bangladeshi taka (BDT).", "Invoice SO-1 · Page 1 of 1"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  // Nothing has been refunded and no consignment was given, so these labels must be left out
  // altogether. The search minds case.
  for (const char* absent : {"REFUNDED", "NET", "CONSIGNMENT"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
  // The footer as it is written into the page's stream.
  EXPECT_NE(qpdf_stream_data(invoice_path(), 8).find("BT /F1 8.0 Tf 0.439 0.443 0.463 rg 1 0 0 1 "),
            std::string::npos);
}

TEST_F(Invoice, RefundsStatusAndStoredTextsAsTheyStand) {
  // An empty text and a NULL are treated differently. The empty consignment still prints its
  // label, with the ITEMS heading straight after it, while the NULL phone and courier lose their
  // labels too.
  ws.db().exec(
      "UPDATE sales_orders SET status = 'partially_returned', refunded_minor = 250050, "
      "consignment_id = '', customer_phone = NULL, courier = NULL, pay_state = 'bkash_paid'");
  ws.sqlite("DELETE FROM styles WHERE code = 'KU-02'");  // the shell leaves foreign keys off
  ASSERT_EQ(invoice().status, 200);
  const std::string text = words();
  // The amounts are stored in hundredths: 250050 prints as 2,500.50, and 12,510.00 - 2,500.50
  // leaves 10,009.50. The deleted Kurta had id 2, hence style-2.
  for (const char* expected : {"STATUS partially returned", "PAYMENT bKash paid",
                               "CONSIGNMENT ITEMS", "style-2 Sand size not recorded",
                               "TOTAL 12,510.00 BDT REFUNDED 2,500.50 BDT NET "
                               "10,009.50 BDT"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  for (const char* absent : {"PHONE", "COURIER"}) {
    EXPECT_EQ(text.find(absent), std::string::npos) << absent;
  }
}

TEST_F(Invoice, TheBrandComesFromTheQueryOrTheSetting) {
  struct Case {
    const char* name;
    const char* setting;  // nullptr: no row
    const char* query;
    const char* brand;  // "" when none is printed
  };
  // A plus and %20 both become a blank, and %c3%a9 is the two UTF-8 bytes of é. The x=1 in front
  // shows that brand_name need not come first. A percent sign without two hex digits after it is
  // kept as a character.
  const Case cases[] = {
      {"neither", nullptr, "", ""},
      {"the setting", "Loomaris Atelier", "", "Loomaris Atelier"},
      {"the query wins, with a plus", "Loomaris Atelier", "?brand_name=Dhaka+Looms", "Dhaka Looms"},
      {"an escaped blank and a lower-case escape", nullptr, "?x=1&brand_name=Dhaka%20Loom%c3%a9",
       "Dhaka Loomé"},
      {"blanks only fall back", "Loomaris Atelier", "?brand_name=+%20+", "Loomaris Atelier"},
      {"a lone percent stays", nullptr, "?brand_name=100%+cotton", "100% cotton"},
  };
  for (const Case& c : cases) {
    // Every case redraws the same order in one workspace, so the setting of the case before has to
    // go first.
    ws.db().exec("DELETE FROM app_settings WHERE key = 'brand_name'");
    if (c.setting) {
      ws.db().execute("INSERT INTO app_settings (key, value) VALUES ('brand_name', ?1)",
                      std::string(c.setting));
    }
    ApiReply reply = invoice("1", c.query);
    ASSERT_EQ(reply.status, 200) << c.name << reply.body.dump();
    const std::string text = words();
    if (*c.brand) {
      // In the band and once more below it.
      EXPECT_EQ(pdf::test::count_of(text, c.brand), 2u) << c.name << "\n" << text;
    } else {
      // Without a brand the order facts follow the title directly; a brand printed between them
      // would break this match.
      EXPECT_NE(text.find("INVOICE SO-1 ORDER SO-1"), std::string::npos) << c.name << text;
    }
  }
}

TEST_F(Invoice, TheOrderNamesItsInvoiceOnceThereIsOne) {
  // Asks for the order anew on each call and returns a copy of the value, which outlives the
  // temporary reply. A missing key also reads as null here.
  const auto named = [&] {
    return ws.call("GET", "/api/v1/sales/orders/1").body["sales_order"]["invoice_file_name"];
  };
  EXPECT_TRUE(named().is_null());
  ASSERT_EQ(invoice().status, 200);
  EXPECT_EQ(named(), "Invoice-SO-1.pdf");
  // Only an invoice row of the order names it.
  ws.db().exec("UPDATE assets SET kind = 'cover_render'");
  EXPECT_TRUE(named().is_null());
}

TEST_F(Invoice, ASecondInvoiceKeepsOneAssetRowForTheNewFile) {
  ASSERT_EQ(invoice().status, 200);
  const std::string first = read_file(invoice_path());
  // A changed name makes the second drawing differ from the first, so the checks below can tell
  // which of the two files the row describes.
  ws.db().exec("UPDATE sales_orders SET customer_name = 'Ayesha R.'");
  ApiReply second = invoice();
  ASSERT_EQ(second.status, 200);
  const std::string now = read_file(invoice_path());
  EXPECT_NE(now, first);
  // The same id as before means the row was updated in place, not deleted and inserted again under
  // a new number.
  EXPECT_EQ(second.body["invoice"]["asset_id"], 1);
  EXPECT_EQ(assets(), "1|sales_invoice|sales_order|1|Invoice-SO-1.pdf|application/pdf|" +
                          std::to_string(now.size()) + "|64|NULL\n");
  EXPECT_EQ(ws.sqlite("SELECT sha256 FROM assets"), sha256_hex(now) + "\n");
  // Stored relative to the workspace, so a moved workspace keeps its invoice.
  EXPECT_EQ(ws.sqlite("SELECT path FROM assets"), "exports/Invoice-SO-1.pdf\n");
  EXPECT_NE(words().find("CUSTOMER Ayesha R."), std::string::npos);
  EXPECT_EQ(exports_folder(), "Invoice-SO-1.pdf;");
}

TEST_F(Invoice, AnExportsFolderPlantedAsALinkIsNotWrittenThrough) {
  testing::TempDir outside;
  // The link is put in place before any invoice is made, so a write that followed it would show up
  // in the outside folder.
  fs::create_directory_symlink(outside.path(), ws.dir() / "exports");
  ApiReply reply = invoice();
  EXPECT_NE(reply.status, 200);
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM assets"), "0\n");
}

// Triggers make the database refuse the asset row at a chosen moment: first on insert, for an
// order without an invoice, then on update, for an order that has one. Both refusals reach the
// caller as a 409.
TEST_F(Invoice, AFailedRowWriteLeavesNoNewFileAndTheEarlierPairStands) {
  // The first invoice fails at its row: no file is left behind.
  ws.db().exec(
      "CREATE TRIGGER no_assets BEFORE INSERT ON assets BEGIN SELECT RAISE(ABORT, 'full'); END");
  ApiReply failed = invoice();
  EXPECT_EQ(failed.status, 409) << failed.body.dump();
  EXPECT_EQ(error_code(failed), "conflict");
  // An empty string, not "(none)": the folder itself has been created by then and stays, with
  // nothing in it.
  EXPECT_EQ(exports_folder(), "");
  EXPECT_EQ(assets(), "");

  ws.db().exec("DROP TRIGGER no_assets");
  ASSERT_EQ(invoice().status, 200);
  const std::string good = read_file(invoice_path());
  // Takes every column, so even a partly applied update would show in the comparison at the end.
  const std::string row = ws.sqlite("SELECT * FROM assets");
  // A later invoice fails at its row update: the file and row of the first stay.
  ws.db().exec(
      "CREATE TRIGGER no_asset_updates BEFORE UPDATE ON assets BEGIN SELECT RAISE(ABORT, 'x'); "
      "END");
  // Without this change a redrawn file could match the old one, and equal bytes would not prove
  // that the earlier file stayed.
  ws.db().exec("UPDATE sales_orders SET customer_name = 'Someone else'");
  EXPECT_EQ(invoice().status, 409);
  EXPECT_EQ(read_file(invoice_path()), good);
  EXPECT_EQ(ws.sqlite("SELECT * FROM assets"), row);
  EXPECT_EQ(exports_folder(), "Invoice-SO-1.pdf;");
}

TEST_F(Invoice, RefusalsWriteNothing) {
  // The second order in the workspace, which is why the message below names SO-2.
  int64_t cancelled = ws.order(1, "cancelled", "cod_due", 100);
  struct Case {
    const char* name;
    std::string id;
    int status;
    const char* code;
    std::string message;
  };
  // The first case sends the order number where the id belongs; the route takes only the numeric
  // id.
  const Case cases[] = {
      {"bad id", "SO-1", 400, "validation", "invalid id: SO-1"},
      {"no order", "42", 404, "not_found", "sales order not found: id 42"},
      {"cancelled", std::to_string(cancelled), 400, "validation",
       "validation error: order SO-2 is cancelled — there is no sale to invoice"},
  };
  for (const Case& c : cases) {
    ApiReply reply = invoice(c.id);
    EXPECT_EQ(reply.status, c.status) << c.name;
    EXPECT_EQ(error_code(reply), c.code) << c.name;
    EXPECT_EQ(error_message(reply), c.message) << c.name;
  }
  EXPECT_EQ(assets(), "");
  // Either state of the folder will do, as long as no file is in it.
  EXPECT_TRUE(exports_folder() == "(none)" || exports_folder() == "") << exports_folder();
}

TEST_F(Invoice, WithSignInOnTheInvoiceNeedsASignedInUser) {
  ws.db().exec("INSERT INTO app_settings (key, value) VALUES ('session.enabled', '1')");
  ApiReply refused = invoice();
  EXPECT_EQ(refused.status, 401);
  EXPECT_EQ(error_message(refused),
            "sign-in is on for this workspace — sign in before making changes");
  EXPECT_EQ(assets(), "");
  // Here the folder must not even exist: the request is turned away before anything is prepared
  // for the write.
  EXPECT_EQ(exports_folder(), "(none)");
  // Reading the order needs nobody.
  EXPECT_EQ(ws.call("GET", "/api/v1/sales/orders/1").status, 200);

  // Writing the session row directly signs the user in without going through a sign-in request;
  // the same invoice call then succeeds.
  ws.db().execute("INSERT INTO workspace_session (id, user_id, token) VALUES (1, ?1, 'x')",
                  SalesWorkspace::kShowroomStaff);
  EXPECT_EQ(invoice().status, 200);
  EXPECT_EQ(ws.sqlite("SELECT count(*) FROM assets"), "1\n");
}

TEST_F(Invoice, ManyLinesRunOntoContinuationPagesEachWithTheFooter) {
  Json lines = Json::array();
  for (int i = 0; i < 60; ++i) {
    // Counting from 100 gives sixty distinct codes of equal length, LN-100 to LN-159, one style
    // for each line.
    int64_t style = ws.style("LN-" + std::to_string(100 + i), 12.0, 1, "Linen shirt");
    lines.push_back(SalesWorkspace::sized_line(style, "Ecru", R"([{"size_label":"L","qty":1}])"));
  }
  int64_t big = ws.create_order(lines);
  ASSERT_EQ(invoice(std::to_string(big)).status, 200);
  const fs::path file = ws.dir() / "exports" / ("Invoice-SO-" + std::to_string(big) + ".pdf");
  EXPECT_EQ(run_tool("qpdf --check " + quoted(file)).status, 0);
  const std::string info = pdf_info(file, 3);
  const std::string pages = info_field(info, "Pages");
  // Stops the test here if everything fitted on one page, since the checks that follow need a
  // second one.
  ASSERT_GE(std::stoi(pages), 2) << info;
  const std::string so = "SO-" + std::to_string(big);
  for (int page = 1; page <= std::stoi(pages); ++page) {
    // Reads one page at a time, so a footer on another page cannot satisfy the check. The band is
    // told from the footer by case alone: INVOICE against Invoice.
    const std::string text = pdf_text(file, page, page);
    EXPECT_NE(text.find("Invoice " + so + " · Page " + std::to_string(page) + " of " + pages),
              std::string::npos)
        << page;
    // The band is the first page's alone.
    EXPECT_EQ(text.find("INVOICE") != std::string::npos, page == 1) << page;
  }
  EXPECT_EQ(info_field(info, "Page    2 size"), "595.28 x 841.89 pts (A4)");
}

}  // namespace
}  // namespace loomaris
