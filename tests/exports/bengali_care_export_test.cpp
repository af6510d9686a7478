// A Bangladesh edition of the t-shirt pack, its care text in Bengali, exported
// through the route: the file passes qpdf, pdffonts lists the Bengali subset
// beside the standard fonts, and pdftotext gives the paragraph back in the
// order of the text.
#include <gtest/gtest.h>

#include <sstream>

#include "exports/export_fixture.hpp"

namespace loomaris {
namespace {

using pdf::test::count_of;
using pdf::test::quoted;
using pdf::test::run_tool;

// Wash cold inside out, do not bleach, iron on the reverse: conjuncts and
// vowel signs drawn before or around their consonant.
constexpr const char* kCareBn =
    "\u09A0\u09BE\u09A8\u09CD\u09A1\u09BE \u09AA\u09BE\u09A8\u09BF\u09A4\u09C7 "
    "\u0989\u09B2\u09CD\u099F\u09CB \u0995\u09B0\u09C7 \u09A7\u09C1\u09A8\u0964 "
    "\u09AC\u09CD\u09B2\u09BF\u099A \u0995\u09B0\u09AC\u09C7\u09A8 \u09A8\u09BE\u0964 "
    "\u0989\u09B2\u09CD\u099F\u09CB \u09A6\u09BF\u0995\u09C7 \u0987\u09B8\u09CD\u09A4\u09CD"
    "\u09B0\u09BF \u0995\u09B0\u09C1\u09A8\u0964";

// The words of a text, blanks and line breaks alike.
std::string words_joined(const std::string& text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word) out += (out.empty() ? "" : " ") + word;
  return out;
}

TEST(BengaliCareExport, TheCareParagraphPrintsAndReadsBack) {
  testing::TestWorkspace ws;
  testing::insert_tshirt_pack(ws);
  ws.core().db.execute(
      "UPDATE tech_pack_version_details SET care_text_bn = ?1 WHERE version_id = 1",
      std::string(kCareBn));
  const int64_t version = testing::freeze_pack(ws, 1);
  ApiReply reply = testing::export_pdf(ws, 1, {{"version_id", version}, {"commercial", true}});
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  const std::filesystem::path pdf = reply.body["export"]["path"].get<std::string>();

  pdf::test::ToolRun check = run_tool("qpdf --check " + quoted(pdf));
  EXPECT_EQ(check.status, 0) << check.out;
  EXPECT_NE(check.out.find("No syntax or stream encoding errors found"), std::string::npos);

  const std::string fonts = run_tool("pdffonts " + quoted(pdf)).out;
  EXPECT_NE(fonts.find("+NotoSansBengali-Regular "), std::string::npos) << fonts;
  EXPECT_EQ(count_of(fonts, "Type 1"), 3u) << fonts;

  // Found on the labels page, the paragraph's lines one after the other.
  const std::string text = run_tool("pdftotext " + quoted(pdf) + " -").out;
  EXPECT_NE(words_joined(text).find(kCareBn), std::string::npos) << text;
  EXPECT_EQ(text.find("???"), std::string::npos);
}

// A style named in Bengali: the page headers' breadcrumb and the footer's
// snapshot line name it on every page, drawn in the embedded fonts.
TEST(BengaliCareExport, AStyleNamedInBengaliPrintsInTheHeadersAndFooters) {
  testing::TestWorkspace ws;
  testing::insert_tshirt_pack(ws);
  // "Eid panjabi" in Bengali, a conjunct and a vowel sign drawn before its consonant.
  const std::string name = "\u0988\u09A6 \u09AA\u09BE\u099E\u09CD\u099C\u09BE\u09AC\u09BF";
  ws.core().db.execute("UPDATE styles SET name = ?1", name);
  const int64_t version = testing::freeze_pack(ws, 1);
  ApiReply reply = testing::export_pdf(ws, 1, {{"version_id", version}, {"commercial", true}});
  ASSERT_EQ(reply.status, 201) << reply.body.dump();
  const std::filesystem::path pdf = reply.body["export"]["path"].get<std::string>();
  EXPECT_EQ(run_tool("qpdf --check " + quoted(pdf)).status, 0);
  // Page 2 has the header band and the footer; the cover has neither.
  const std::string page = run_tool("pdftotext -f 2 -l 2 " + quoted(pdf) + " -").out;
  EXPECT_GE(count_of(page, name), 2u) << page;
  EXPECT_EQ(page.find('?'), std::string::npos) << page;
}

}  // namespace
}  // namespace loomaris
