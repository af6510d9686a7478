/*
 * Builds a technical pack as one HTML string, section after section, and writes it out in a single
 * step at the end, with the snapshot's pictures copied beside it. Text from the snapshot is
 * escaped where it enters a cell or card, because the table and page helpers insert cells and
 * bodies as finished markup. Headers and titles are the exception: those helpers escape them, so
 * they must arrive as plain text. Picture copies and image links meet only through the asset id in
 * the file name, so both sides must build that name alike.
 */
#include "tech_pack_html.hpp"

#include <fstream>

#include "flats/flat_sketch.hpp"
#include "html_text.hpp"
#include "lab/document/pack_labels.hpp"
#include "lab/views/snapshot_view.hpp"
#include "pdf/number_format.hpp"
#include "text/number_text.hpp"

namespace loomaris::benchtools {

namespace fs = std::filesystem;

namespace {

std::string esc(const std::string& text) {
  return html_escape(text, true);
}

// Returns finished HTML, so the result must not be escaped again or the dash would show as its
// entity code. Only a missing value gives the dash; a present but empty text stays empty.
std::string opt(const std::optional<std::string>& v) {
  return v ? esc(*v) : "&mdash;";
}

// Presence decides, not the value, so a stored 0 is printed as a number and not as a dash.
std::string num(const std::optional<double>& v) {
  return v ? pdf::format_decimal_trimmed(*v) : "&mdash;";
}

// Cells go in unescaped so that they can hold entities, which leaves escaping to the caller. Row
// lengths are not compared with the headers, so callers must keep the columns in step; no rows
// gives a table with its header alone.
std::string table(const std::vector<std::string>& headers,
                  const std::vector<std::vector<std::string>>& rows) {
  std::string h = "<table class=\"grid\"><tr>";
  for (const auto& header : headers) h += "<th>" + esc(header) + "</th>";
  h += "</tr>";
  for (const auto& row : rows) {
    h += "<tr>";
    for (const auto& cell : row) h += "<td>" + cell + "</td>";
    h += "</tr>";
  }
  return h + "</table>";
}

// The title is escaped, the number and the body are not. The cover does not pass through here,
// since it has neither header nor footer.
std::string page(const std::string& number, const std::string& title, const std::string& body) {
  return "<section><header><b class=\"n\">" + number + "</b><h1>" + esc(title) + "</h1></header>" +
         body + "<footer>Confidential &middot; Uncontrolled when printed</footer></section>";
}

// Scales the sketch's points by 768 and 512 to fit the viewBox, so (0.5, 0.25) becomes "384,128".
// Outlines are closed shapes filled with white and must come first; details are open lines that
// the fill would otherwise cover.
std::string svg_of(const flats::FlatView& view) {
  std::string s = "<svg viewBox=\"0 0 768 512\" class=\"flat\">";
  for (const auto& polygon : view.outline) {
    s += "<polygon fill=\"#fff\" stroke=\"#12151c\" stroke-width=\"2\" points=\"";
    for (const auto& p : polygon) {
      s += text::double_to_display_text(p.x * 768) + "," + text::double_to_display_text(p.y * 512) +
           " ";
    }
    s += "\"/>";
  }
  for (const auto& d : view.details) {
    s += "<polyline fill=\"none\" stroke=\"#12151c\" stroke-width=\"1\" points=\"";
    for (const auto& p : d.pts) {
      s += text::double_to_display_text(p.x * 768) + "," + text::double_to_display_text(p.y * 512) +
           " ";
    }
    s += "\"/>";
  }
  return s + "</svg>";
}

// Takes the first asset with the role and links it by a relative name, which works only beside the
// copies made in write_tech_pack_html. Without a match it returns an empty string and the page has
// no image element.
std::string image_of(const lab::SnapshotView& s, const char* role) {
  for (const auto& a : s.assets) {
    if (a.role == role) return "<img src=\"asset-" + text::int_to_text(a.asset_id) + "\">";
  }
  return {};
}

}  // namespace

// The listed picture files must exist under the workspace folder, since a failed copy throws
// before index.html is written.
void write_tech_pack_html(const Json& snapshot, const fs::path& workspace_dir,
                          const fs::path& dir) {
  fs::create_directories(dir);
  const lab::SnapshotView s = lab::deserialize_snapshot_view(snapshot);
  for (const Json& asset : snapshot["assets"]) {
    fs::path from = workspace_dir / asset["path"].get<std::string>();
    // The name has no extension and must match the link built by image_of. Overwriting lets a
    // second run use the same folder, where copy_file would otherwise throw.
    fs::copy_file(from, dir / ("asset-" + text::int_to_text(asset["asset_id"].get<int64_t>())),
                  fs::copy_options::overwrite_existing);
  }
  // One sketch serves three sections: front and back in 03, and the front alone in 04 and 08.
  const flats::FlatSketch sketch = flats::lookup_flat_sketch(lab::resolve_garment_class(s));
  const lab::DetailsView& d = lab::details_or_empty(s);
  // With border-box the 14mm padding counts inside the 210mm height, which is that of an A4
  // landscape sheet. The header row is the first child of its table, so the odd-row shading starts
  // at the second data row.
  std::string h =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
      "@page{size:A4 landscape;margin:0}body{margin:0;font-family:Helvetica,Arial,sans-serif;"
      "color:#12151c}section{page-break-after:always;height:210mm;padding:14mm;box-sizing:"
      "border-box;position:relative}header{display:flex;gap:14px;border-bottom:2px solid "
      "#12151c;margin-bottom:10px}.n{font-size:38pt;color:#ff5a36}h1{font-size:20pt;"
      "text-transform:uppercase;letter-spacing:.05em}footer{position:absolute;bottom:8mm;"
      "font-size:7pt;color:#94969a}table.grid{width:100%;border-collapse:collapse;font-size:"
      "8.5pt}.grid th{background:#12151c;color:#fff;font-size:7.5pt;text-transform:uppercase;"
      "padding:6px 10px;text-align:left}.grid td{padding:4px 10px;border-bottom:.5px solid "
      "#ddd8cc}.grid tr:nth-child(odd) td{background:#f6f3ec}.cover{background:#12151c;color:"
      "#fff}.cover h2{font-size:88pt;margin:0}.flat{width:48%}img{max-width:256px;"
      "max-height:336px}.cards{display:flex;gap:14px}.card{border:.75px solid #ddd8cc;"
      "border-radius:10px;padding:10px;flex:1}</style></head><body>";
  // 1 cover
  h += "<section class=\"cover\"><p>ORVANTA</p><h2>TECH<br>PACK</h2><h3>" +
       esc(s.style ? s.style->name : "") + "</h3><p>" + esc(s.style ? s.style->code : "") + " | " +
       opt(d.season_label) + " | " + esc(s.lifecycle_status) + "</p>" +
       image_of(s, "cover_render") + "</section>";
  // 2 overview
  std::vector<std::vector<std::string>> facts = {
      {"Style", esc(s.style ? s.style->code + " \u2014 " + s.style->name : "")},
      {"Season", opt(d.season_label)},
      {"Department", opt(d.department)},
      {"Origin", opt(d.origin_country)},
      {"Measurement condition", opt(s.measurement_condition)}};
  // The div opened here is closed in the call to page below. Three cards appear in any case, a
  // missing text showing as a dash.
  std::string cards = "<div class=\"cards\">";
  for (const auto* text : {&d.design_intent, &d.fit_intent, &d.measurements_basis}) {
    cards += "<div class=\"card\">" + opt(*text) + "</div>";
  }
  h += page("02", "Style Overview", table({"Fact", "Value"}, facts) + cards + "</div>");
  // 3 flats and callouts, 4 POM diagram
  std::vector<std::vector<std::string>> callouts;
  for (const auto& c : s.callouts)
    callouts.push_back({esc(c.callout_code), esc(c.view), esc(c.feature)});
  h += page(
      "03", "Technical Flats & Callouts",
      svg_of(sketch.front) + svg_of(sketch.back) + table({"Code", "View", "Feature"}, callouts));
  std::vector<std::vector<std::string>> key;
  for (const auto& p : s.poms)
    key.push_back({esc(p.code), esc(lab::pom_display_name(p)), esc(p.method)});
  h += page("04", "Points of Measure \u2014 Diagram",
            svg_of(sketch.front) + table({"Code", "Point of measure", "How to measure"}, key));
  // 5 graded measurements
  std::vector<std::string> headers = {"Code", "Point of measure", "Tol"};
  // Sizes are added unescaped because table escapes its headers. The rows below walk the same
  // size_set, which keeps values under their sizes.
  for (const auto& size : s.size_set) headers.push_back(size);
  std::vector<std::vector<std::string>> graded;
  for (const auto& p : s.poms) {
    std::vector<std::string> row = {esc(p.code), esc(p.name), num(p.tolerance_value)};
    for (const auto& size : s.size_set) {
      // A size without a value still gets a cell; if only M of S, M and L is graded, the row reads
      // dash, value, dash. Skipping it would shift the value under S.
      auto v = p.values.find(size);
      row.push_back(v == p.values.end() ? "&mdash;" : pdf::format_decimal_trimmed(v->second));
    }
    graded.push_back(row);
  }
  h += page("05", "Graded Measurements", table(headers, graded));
  // 6 BOM and construction
  std::vector<std::vector<std::string>> bom;
  for (const auto& b : s.bom) {
    // The newline between component and detail shows as a space, as HTML collapses it. A missing
    // cost leaves the cell empty instead of showing a dash.
    bom.push_back({esc(b.line_code), esc(b.component + "\n" + b.detail), opt(b.composition),
                   esc(b.placement),
                   b.unit_cost_minor ? pdf::format_money_minor(*b.unit_cost_minor, "BDT") : ""});
  }
  h += page("06", "Bill of Materials",
            table({"Code", "Item", "Composition", "Placement", "Cost"}, bom));
  std::vector<std::vector<std::string>> ops;
  for (const auto& o : s.construction) {
    ops.push_back({text::int_to_text(o.op_no), esc(o.operation), opt(o.stitch_type), num(o.spi),
                   opt(o.machine)});
  }
  h += page("07", "Construction Operations",
            table({"Op", "Operation", "Stitch", "SPI", "Machine"}, ops));
  // 7 colourways and artwork, labels, quality
  std::string swatches = "<div class=\"cards\">";
  for (const auto& c : s.colourways) {
    // The colour goes into a style attribute, so it is escaped like other text; a colourway
    // without a hex value gets a neutral swatch.
    swatches += "<div class=\"card\"><div style=\"height:72px;border-radius:8px;background:" +
                esc(c.hex.value_or("#eae5da")) + "\"></div><b>" + esc(c.name) + "</b><br>" +
                opt(c.standard_code) + "</div>";
  }
  h += page("08", "Colourways & Artwork", swatches + "</div>" + svg_of(sketch.front));
  std::vector<std::vector<std::string>> label_rows = {
      {"Main label", opt(d.main_label_spec)},  {"Care label", opt(d.care_label_spec)},
      {"Fibre content", opt(d.fibre_content)}, {"Care", opt(d.care_text_en)},
      {"Fold method", opt(d.fold_method)},     {"Carton", opt(d.carton_spec)}};
  h += page("09", "Labels, Care & Packaging", table({"Label", "Value"}, label_rows));
  std::vector<std::vector<std::string>> qc;
  for (const auto& q : s.qc_checkpoints) qc.push_back({esc(q.stage), esc(q.checkpoint)});
  std::vector<std::vector<std::string>> tests;
  for (const auto& t : s.lab_tests) {
    tests.push_back({esc(t.test_name), opt(t.method_standard), esc(t.requirement)});
  }
  h += page(
      "10", "Quality & Compliance",
      table({"Stage", "Checkpoint"}, qc) + table({"Lab test", "Method", "Requirement"}, tests));
  // 8 approvals
  std::vector<std::vector<std::string>> schedule;
  for (const auto& m : s.schedule) {
    schedule.push_back({esc(m.milestone), opt(m.planned_date), esc(m.status), opt(m.owner)});
  }
  h += page("11", "Approvals, Lifecycle & Revisions",
            table({"Milestone", "Planned", "Status", "Owner"}, schedule));
  h += "</body></html>";
  // The stream is a temporary, so the file is flushed and closed by the end of this statement and
  // a browser can be started as soon as the function returns.
  std::ofstream(dir / "index.html", std::ios::binary) << h;
}

}  // namespace loomaris::benchtools
