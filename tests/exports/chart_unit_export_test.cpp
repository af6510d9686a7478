// A pack made from a size chart, or whose POMs a chart replaces, is measured
// in the chart's unit: the pack's measurement unit, the pack view's headings
// and the exported PDF's unit line all follow it, read back with pdftotext.
#include <gtest/gtest.h>

#include "exports/export_fixture.hpp"

namespace loomaris {
namespace {

using testing::pack_path;
using testing::pdf_text;

// A workspace with one dress style.
struct ChartUnitBench {
  ChartUnitBench() {
    ws.core().db.exec(
        "INSERT INTO seasons (id, name) VALUES (1, 'Eid'); INSERT INTO styles (id, season_id, "
        "code, name) VALUES (1, 1, 'DR-1', 'Wrap dress')");
  }

  // A chart of S, M, L with one graded bust row, in `unit` (none: the default).
  int64_t chart(const std::optional<std::string>& unit) {
    Json body = {{"name", "Women's dress"},
                 {"sizes", {"S", "M", "L"}},
                 {"poms",
                  {{{"code", "A"},
                    {"name", "Bust"},
                    {"base_size", "M"},
                    {"base_value", 88},
                    {"grade", 4},
                    {"tolerance", 1}}}}};
    if (unit) body["unit"] = *unit;
    ApiReply reply = ws.call("POST", "/api/v1/size-charts", body);
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    return reply.body["id"].get<int64_t>();
  }

  // The pack of the dress style, made with or without the chart.
  int64_t make_pack(std::optional<int64_t> chart_id) {
    Json body = {{"size_set", {"S", "M", "L"}}, {"base_size", "M"}};
    if (chart_id) body["chart_id"] = *chart_id;
    ApiReply reply = ws.call("POST", "/api/v1/styles/1/tech-pack", body);
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    return reply.body["id"].get<int64_t>();
  }

  // The text of the PDF of the pack's working version, frozen for it.
  std::string exported_text(int64_t pack) {
    const int64_t version = testing::freeze_pack(ws, pack);
    ApiReply reply = testing::export_pdf(ws, pack, {{"version_id", version}, {"commercial", true}});
    EXPECT_EQ(reply.status, 201) << reply.body.dump();
    return pdf_text(reply.body["export"]["path"].get<std::string>());
  }

  testing::TestWorkspace ws;
};

TEST(ChartUnit, APackMadeFromAChartOrGivenOneInItsPlaceIsMeasuredInItsUnit) {
  enum class Way { Made, Replaced, Merged };
  const struct {
    const char* name;
    std::optional<std::string> unit;
    Way way;
    const char* pack_unit;
  } cases[] = {
      {"made from a cm chart", "cm", Way::Made, "cm"},
      {"made from an inch chart", "in", Way::Made, "in"},
      {"made from a chart without a unit", std::nullopt, Way::Made, "in"},
      {"a cm chart in place of its POMs", "cm", Way::Replaced, "cm"},
      {"an inch chart in place of its POMs", "in", Way::Replaced, "in"},
      {"a chart without a unit in place of its POMs", std::nullopt, Way::Replaced, "in"},
      // Merged POMs join the pack's own, which keep the pack's unit.
      {"a cm chart merged into its POMs", "cm", Way::Merged, "in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChartUnitBench bench;
    auto& ws = bench.ws;
    const int64_t chart_id = bench.chart(c.unit);
    int64_t pack = 0;
    if (c.way == Way::Made) {
      pack = bench.make_pack(chart_id);
    } else {
      pack = bench.make_pack(std::nullopt);
      Json body = {{"chart_id", chart_id}, {"mode", c.way == Way::Replaced ? "replace" : "merge"}};
      ApiReply applied = ws.call("POST", pack_path(pack, "/apply-chart"), body);
      ASSERT_EQ(applied.status, 200) << applied.body.dump();
      EXPECT_EQ(applied.body["measurement_unit"], c.pack_unit);
    }
    ApiReply view = ws.call("GET", pack_path(pack));
    ASSERT_EQ(view.status, 200);
    EXPECT_EQ(view.body["measurement_unit"], c.pack_unit);
    if (c.way == Way::Merged) continue;  // the starter POMs stay beside the chart's
    const std::string text = bench.exported_text(pack);
    EXPECT_NE(text.find(std::string("All measurements in ") + c.pack_unit + " |"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Bust"), std::string::npos);
  }
}

}  // namespace
}  // namespace loomaris
