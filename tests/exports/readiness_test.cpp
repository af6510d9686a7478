// The export readiness check on documents built for each rule: its blockers
// and warnings, their order and their exact sentences. The check reads only
// the document and the image files it links.
#include <gtest/gtest.h>

#include "exports/export_fixture.hpp"
#include "exports/readiness.hpp"
#include "json/stream_writer.hpp"
#include "lab/row_json.hpp"

namespace loomaris {
namespace {

struct Fabric {
  std::string code;
  std::string group = "main fabric";
  std::optional<double> gsm;
  std::optional<std::string> composition;
};

Json bom_of(const std::vector<Fabric>& lines) {
  std::vector<lab::BomLine> rows;
  for (const Fabric& f : lines) {
    lab::BomLine row;
    row.id = static_cast<int64_t>(rows.size()) + 1;
    row.line_code = f.code;
    row.group_name = f.group;
    row.component = "Jersey";
    row.gsm = f.gsm;
    row.composition = f.composition;
    row.approval_status = "pending";
    rows.push_back(row);
  }
  json::StreamWriter out;
  lab::bom_lines_to_json(out, rows);
  return json::parse_strict(out.take());
}

// A document with a size set, the lines and a cover and back flat (no files).
Json document(const std::vector<Fabric>& lines, Json legacy = nullptr) {
  return {{"size_set", {"S", "M"}},
          {"bom", bom_of(lines)},
          {"legacy_pack", legacy},
          {"assets", Json::array()}};
}

std::vector<std::string> messages(const std::vector<lab::ValidationIssue>& issues) {
  std::vector<std::string> out;
  for (const auto& issue : issues) out.push_back(issue.code + ": " + issue.message);
  return out;
}

const char* kGsm = "gsm_mismatch: The main fabric GSM does not agree across the pack \u2014 line ";

TEST(ExportReadiness, TheMainFabricCarriesOneGsmAndOneComposition) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    std::vector<Fabric> lines;
    Json legacy;
    std::vector<std::string> blockers;
  } cases[] = {
      {"within 0.001", {{"F1", "main fabric", 160}, {"F2", "Main Fabric", 160.0005}}, nullptr, {}},
      {"two lines without GSM", {{"F1"}, {"F2"}}, nullptr, {}},
      {"beyond 0.001",
       {{"F1", "main fabric", 160}, {"F2", "MAIN FABRIC", 160.002}},
       nullptr,
       {std::string(kGsm) + "F1 says 160 GSM and line F2 says 160.002 GSM. One fabric must carry "
                            "one GSM everywhere it appears."}},
      {"one line without GSM, the third line named",
       {{"F1", "main fabric", 180.5}, {"F2", "main fabric", 180.5}, {"F3", "main fabric"}},
       nullptr,
       {std::string(kGsm) + "F1 says 180.5 GSM and line F3 says no GSM. One fabric must carry one "
                            "GSM everywhere it appears."}},
      {"compositions equal but for case and blanks",
       {{"F1", "main fabric", 160, "100% Cotton"}, {"F2", "main fabric", 160, " 100% cotton "}},
       nullptr,
       {}},
      {"compositions that differ, quoted as stored",
       {{"F1", "main fabric", 160, "100% Cotton"}, {"F2", "main fabric", 160, "100% Viscose"}},
       nullptr,
       {"composition_mismatch: The main fabric composition does not agree across the pack \u2014 "
        "line F1 says \"100% Cotton\" and line F2 says \"100% Viscose\". One fabric must carry "
        "one composition everywhere it appears."}},
      {"GSM compared before composition",
       {{"F1", "main fabric", 160, "cotton"}, {"F2", "main fabric", 170, "viscose"}},
       nullptr,
       {std::string(kGsm) + "F1 says 160 GSM and line F2 says 170 GSM. One fabric must carry one "
                            "GSM everywhere it appears."}},
      {"not main fabric lines",
       {{"F1", " main fabric", 160}, {"F2", "main fabric 2", 170}},
       nullptr,
       {}},
      {"the summary's GSM as a number text",
       {{"F1", "main fabric", 150}},
       Json{{"gsm", "160"}},
       {"gsm_mismatch: The main fabric GSM does not agree across the pack \u2014 the BOM says 150 "
        "GSM and the pack summary says 160 GSM. One fabric must carry one GSM everywhere it "
        "appears."}},
      {"a summary text with a unit is no number",
       {{"F1", "main fabric", 150}},
       Json{{"gsm", "160 gsm"}},
       {}},
      {"line and summary both",
       {{"F1", "main fabric", 150}, {"F2", "main fabric", 140}},
       Json{{"gsm", 160}},
       {std::string(kGsm) + "F1 says 150 GSM and line F2 says 140 GSM. One fabric must carry one "
                            "GSM everywhere it appears.",
        "gsm_mismatch: The main fabric GSM does not agree across the pack \u2014 the BOM says 150 "
        "GSM and the pack summary says 160 GSM. One fabric must carry one GSM everywhere it "
        "appears."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto report = exports::check_export_readiness(document(c.lines, c.legacy), true, dir.path());
    EXPECT_EQ(messages(report.blockers), c.blockers);
    EXPECT_EQ(report.ready, c.blockers.empty());
  }

  // One BOM line that does not read: no BOM check at all.
  Json unreadable = document({{"F1", "main fabric", 150}, {"F2", "main fabric", 140}});
  unreadable["bom"][1]["sort_order"] = "first";
  EXPECT_TRUE(exports::check_export_readiness(unreadable, true, dir.path()).ready);
}

TEST(ExportReadiness, TheSealAndTheSizeSetComeFirst) {
  testing::TempDir dir;
  const std::string integrity =
      "snapshot_integrity: This version's saved content does not match its fingerprint \u2014 it "
      "may have been damaged. Freeze a new version before exporting.";
  const std::string no_sizes =
      "size_set_empty: The pack has no size set yet \u2014 choose the sizes this style will be "
      "made in.";
  const std::string no_render =
      "render_missing: No design render or front flat is linked \u2014 the cover page needs the "
      "design image. Link it from the Studio design or the flats section before exporting.";
  auto report = exports::check_export_readiness(Json("text"), false, dir.path());
  EXPECT_EQ(messages(report.blockers), (std::vector<std::string>{integrity, no_sizes}));
  EXPECT_EQ(messages(report.warnings), (std::vector<std::string>{no_render}));
  EXPECT_EQ(report.blockers[1].section, "poms");

  for (const Json& sizes : {Json::array({1, 2}), Json("S"), Json(nullptr)}) {
    Json doc = {{"size_set", sizes}};
    EXPECT_EQ(messages(exports::check_export_readiness(doc, true, dir.path()).blockers),
              std::vector<std::string>{no_sizes});
  }
  Json one_empty = {{"size_set", {""}}};
  EXPECT_TRUE(exports::check_export_readiness(one_empty, true, dir.path()).ready);
}

TEST(ExportReadiness, LinkedFilesMustBeImagesInsideTheWorkspace) {
  testing::TempDir workspace;
  testing::TempDir elsewhere;
  std::filesystem::create_directories(workspace.path() / "board");
  pdf::test::write_file(workspace.path() / "board/ok.png", testing::small_png());
  pdf::test::write_file(workspace.path() / "board/notes.txt", "not a picture");
  pdf::test::write_file(workspace.path() / "board/empty.png", "");
  pdf::test::write_file(elsewhere.path() / "outside.png", testing::small_png());
  const std::string outside = (elsewhere.path() / "outside.png").string();
  const std::string inside_absolute = (workspace.path() / "board/ok.png").string();

  Json assets = Json::array({
      {{"role", "cover_render"}, {"path", "board/ok.png"}, {"original_name", "render.png"}},
      {{"role", "flat_back"}, {"path", inside_absolute}},
      {{"role", "reference"}, {"path", "board/notes.txt"}, {"original_name", "notes.txt"}},
      {{"role", "detail"}, {"path", "board/empty.png"}},
      {{"role", "reference"}, {"path", "board/../../escape.png"}},
      {{"role", "reference"}, {"path", outside}, {"original_name", ""}},
      7,
  });
  Json doc = {{"size_set", {"M"}}, {"assets", assets}};
  auto report = exports::check_export_readiness(doc, true, workspace.path());
  EXPECT_TRUE(report.ready);
  EXPECT_EQ(messages(report.warnings),
            (std::vector<std::string>{
                "asset_not_image: The reference file \"notes.txt\" is not a PNG or JPEG image the "
                "PDF can embed \u2014 re-link it as a PNG or JPEG.",
                "asset_file_missing: The detail image file \"board/empty.png\" is missing or "
                "empty \u2014 re-link the image before exporting.",
                "asset_file_missing: The reference image file \"board/../../escape.png\" is "
                "missing or empty \u2014 re-link the image before exporting.",
                "asset_file_missing: The reference image file \"" + outside +
                    "\" is missing or empty \u2014 re-link the image before exporting.",
                "asset_file_missing: The  image file \"\" is missing or empty \u2014 re-link the "
                "image before exporting.",
            }));

  struct Case {
    std::vector<const char*> roles;
    std::vector<std::string> codes;
  } cases[] = {
      {{}, {"render_missing"}},
      {{"flat_back"}, {"render_missing"}},
      {{"Cover_render", "flat_back"}, {"render_missing"}},
      {{"flat_front"}, {"no_flat_back"}},
      {{"cover_render", "flat_back"}, {}},
  };
  for (const Case& c : cases) {
    Json linked = Json::array();
    for (const char* role : c.roles) linked.push_back({{"role", role}, {"path", "board/ok.png"}});
    Json d = {{"size_set", {"M"}}, {"assets", linked}};
    std::vector<std::string> codes;
    for (const auto& w : exports::check_export_readiness(d, true, workspace.path()).warnings) {
      codes.push_back(w.code);
    }
    EXPECT_EQ(codes, c.codes) << c.roles.size();
  }
}

}  // namespace
}  // namespace loomaris
