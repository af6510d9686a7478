/*
 * Writes shapes, text and images as PDF operators in plain text. Functions that take a document
 * append to its open page, the buffer functions to a string of the caller's, and numbers from both
 * pass through append_fixed. draw_text hands over to the buffer_draw_text that takes fonts, which
 * chooses between one WinAnsi string and shaped runs in embedded fonts. Colours, line widths and
 * caps stay in force until something sets them again, so the order of calls matters.
 */
#include "pdf/drawing.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "pdf/file_writer.hpp"
#include "pdf/shaped_text.hpp"
#include "pdf/winansi.hpp"

namespace loomaris::pdf {

namespace {

// Appends numbers and operator words separated by single blanks.
class Ops {
 public:
  // Only a reference is kept: copies write to the same string, which is why circle_path can take
  // one by value and carry on the caller's line. The string must outlive them all.
  explicit Ops(std::string& out) : out_(out) {}
  Ops& n2(double v) { return num(v, 2); }
  Ops& n3(double v) { return num(v, 3); }
  Ops& pt(PdfPoint p) { return n2(p.x).n2(p.y); }
  Ops& rgb(PdfColour c) { return n3(c.r).n3(c.g).n3(c.b); }
  Ops& op(std::string_view word) {
    out_.append(word);
    out_.push_back(' ');
    return *this;
  }
  // The last word of the line and its line feed.
  void end(std::string_view word) {
    out_.append(word);
    out_.push_back('\n');
  }

 private:
  Ops& num(double v, int decimals) {
    append_fixed(out_, v, decimals);
    out_.push_back(' ');
    return *this;
  }
  std::string& out_;
};

Ops ops(PdfDocument& doc) {
  // The page is looked up on each call, so an Ops must not be kept across a page break.
  return Ops(open_page(doc).content);
}

// The four quarter arcs of a circle, counter-clockwise from its rightmost point.
void circle_path(Ops o, double cx, double cy, double r, std::string_view paint) {
  // 0.5523 x r is the distance of the control points at which a Bézier curve comes close to a
  // quarter circle; for r = 10 it is 5.523.
  const double k = 0.5523 * r;
  o.n2(cx + r).n2(cy).op("m");
  o.n2(cx + r).n2(cy + k).n2(cx + k).n2(cy + r).n2(cx).n2(cy + r).op("c");
  o.n2(cx - k).n2(cy + r).n2(cx - r).n2(cy + k).n2(cx - r).n2(cy).op("c");
  o.n2(cx - r).n2(cy - k).n2(cx - k).n2(cy - r).n2(cx).n2(cy - r).op("c");
  o.n2(cx + k).n2(cy - r).n2(cx + r).n2(cy - k).n2(cx + r).n2(cy).op("c");
  o.end(paint);
}

}  // namespace

void append_fixed(std::string& out, double value, int decimals) {
  // The longest double has 309 digits before the point, so the buffer has ample room for the few
  // decimals used here. std::to_chars writes no terminating zero, hence the append up to r.ptr.
  // 12.5 with two decimals gives "12.50".
  char buf[512];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  out.append(buf, r.ptr);
}

void buffer_fill_rect(std::string& buffer, double x, double y, double width, double height,
                      PdfColour colour) {
  Ops(buffer).rgb(colour).op("rg").n2(x).n2(y).n2(width).n2(height).end("re f");
}

void buffer_draw_text(std::string& buffer, double x, double y, PdfFontId font, double size,
                      PdfColour colour, std::string_view text, double tracking) {
  buffer.append("BT /F");
  // A single character is enough because the font ids run from 1 to 3.
  buffer.push_back(static_cast<char>('0' + static_cast<int>(font)));
  buffer.push_back(' ');
  append_fixed(buffer, size, 1);
  buffer.append(" Tf ");
  // Tracking becomes an absolute spacing: 0.12 at size 9.5 is 1.14. The colour set here outlasts
  // the text object, so a shape filled afterwards needs its own set_fill_colour.
  Ops(buffer).rgb(colour).op("rg").n2(tracking * size).op("Tc").op("1 0 0 1").n2(x).n2(y).op("Tm");
  buffer.push_back('(');
  // The text is encoded first and escaped second, because a bare parenthesis or backslash among
  // the encoded bytes would upset the string literal.
  append_escaped_pdf_string(buffer, encode_winansi(text));
  buffer.append(") Tj ET\n");
}

namespace {

// One shaped run as a TJ array: each glyph's character id, then the amount
// that takes the pen from the font's own advance (the W entry) to the shaped
// one, offsets undone around the glyph. A glyph raised or lowered by the
// shaper is set with its own rise. A cluster of several glyphs (a vowel sign
// split around its consonant) is a marked span whose ActualText is the
// cluster, so text extraction reads it once, whole, where it stands.
void append_shaped_run(std::string& out, EmbeddedFaceUse& use, const ShapedRun& run, double size,
                       double tracking) {
  const LoadedFace& face = loaded_face(run.face);
  out.push_back('/');
  out.append(use.resource_name);
  out.push_back(' ');
  append_fixed(out, size, 1);
  out.append(" Tf");
  // TJ arrays are opened lazily and an empty one is left out.
  size_t array_start = std::string::npos;
  auto open_array = [&] {
    if (array_start == std::string::npos) {
      out.append(" [");
      array_start = out.size();
    }
  };
  auto close_array = [&](std::string_view after) {
    if (array_start != std::string::npos) out.append(" ] TJ");
    array_start = std::string::npos;
    out.append(after);
  };
  double rise = 0;
  double pending = 0;  // the adjustment waiting to be written before the next glyph
  auto flush = [&] {
    // Adjustments are thousandths of the font size, and TJ subtracts them: a positive one moves
    // the pen left. One too small to show in two decimals is dropped.
    if (std::abs(pending) >= 0.005) {
      open_array();
      out.push_back(' ');
      append_fixed(out, pending, 2);
    }
    pending = 0;
  };
  bool in_span = false;
  for (const ShapedGlyph& g : run.glyphs) {
    // A glyph that carries cluster text and is also the last of its cluster stands alone and needs
    // no span.
    const bool opens_span = !g.cluster_text.empty() && !g.last_of_cluster;
    // Offsets are in thousandths of the size: 250 at size 8 raises the glyph by 2.
    double glyph_rise = g.y_offset * size / 1000.0;
    if (opens_span || std::abs(glyph_rise - rise) >= 0.005) {
      // Ts and BDC cannot stand inside an array, so the waiting adjustment is written and the
      // array closed before either.
      flush();
      close_array("");
      if (opens_span) {
        out.append(" /Span << /ActualText ");
        out.append(pdf_text_string_hex(g.cluster_text));
        out.append(" >> BDC");
        in_span = true;
      }
      if (std::abs(glyph_rise - rise) >= 0.005) {
        out.push_back(' ');
        append_fixed(out, glyph_rise, 2);
        out.append(" Ts");
        rise = glyph_rise;
      }
    }
    // Subtracting the offset moves the pen right before the glyph is set; it is added back in the
    // adjustment after the glyph.
    pending -= g.x_offset;
    flush();
    uint16_t cid = character_id(use, g.glyph, g.cluster_text);
    static constexpr char kHex[] = "0123456789ABCDEF";
    open_array();
    out.append(" <");
    // The id is written as four hex digits, highest first: 419 becomes 01A3.
    for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(cid >> shift) & 0xF]);
    out.push_back('>');
    double own = static_cast<double>(glyph_width_1000(face, g.glyph));
    // With a font width of 600, a shaped advance of 580 and an offset of 30, the pen moves 30
    // right, the glyph carries it 600, and the 50 set here takes it back: 580 in all. Tc adds the
    // tracking after every glyph, so inside a cluster the same amount is taken out again.
    pending = own - g.advance + g.x_offset;
    // Letter spacing belongs between clusters, not inside one.
    if (!g.last_of_cluster) pending += tracking * 1000.0;
    if (in_span && g.last_of_cluster) {
      flush();  // the span ends where its cluster's pen ends
      close_array(" EMC");
      in_span = false;
    }
  }
  flush();  // the pen ends where the shaped run ends
  // The rise is text state that outlives the run, so it goes back to zero here; otherwise the next
  // run or text would sit off its baseline.
  close_array(rise != 0 ? " 0.00 Ts" : "");
}

}  // namespace

void buffer_draw_text(std::string& buffer, EmbeddedFonts& fonts, double x, double y, PdfFontId font,
                      double size, PdfColour colour, std::string_view text, double tracking) {
  if (!needs_embedded_font(text)) {
    buffer_draw_text(buffer, x, y, font, size, colour, text, tracking);
    return;
  }
  std::vector<ShapedRun> runs = shape_text(text, font);
  buffer.append("BT ");
  Ops(buffer).rgb(colour).op("rg").n2(tracking * size).op("Tc").op("1 0 0 1").n2(x).n2(y).op("Tm");
  // The position is set once, before the first run. Each following run starts where the pen
  // stopped, which is why append_shaped_run must end exactly at the shaped advance.
  for (const ShapedRun& run : runs) {
    append_shaped_run(buffer, use_face(fonts, run.face), run, size, tracking);
    buffer.push_back(' ');
  }
  buffer.append("ET\n");
}

void append_content_line(PdfDocument& doc, std::string_view line) {
  ops(doc).end(line);
}

void set_fill_colour(PdfDocument& doc, PdfColour colour) {
  ops(doc).rgb(colour).end("rg");
}

void set_stroke_colour(PdfDocument& doc, PdfColour colour) {
  ops(doc).rgb(colour).end("RG");
}

void fill_rect(PdfDocument& doc, double x, double y, double width, double height) {
  ops(doc).n2(x).n2(y).n2(width).n2(height).end("re f");
}

void rounded_rect_path(PdfDocument& doc, double x, double y, double w, double h, double radius) {
  // The inner minimum keeps opposite corners from overlapping and the outer maximum rules out a
  // negative radius. A 100 x 12 box asked for radius 10 gets 6.
  const double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
  const double k = 0.5523 * r;
  Ops o = ops(doc);
  // The outline runs counter-clockwise from the left end of the bottom edge, a straight side and
  // then a corner each time.
  o.n2(x + r).n2(y).op("m");
  o.n2(x + w - r).n2(y).op("l");
  o.n2(x + w - r + k).n2(y).n2(x + w).n2(y + r - k).n2(x + w).n2(y + r).op("c");
  o.n2(x + w).n2(y + h - r).op("l");
  o.n2(x + w).n2(y + h - r + k).n2(x + w - r + k).n2(y + h).n2(x + w - r).n2(y + h).op("c");
  o.n2(x + r).n2(y + h).op("l");
  o.n2(x + r - k).n2(y + h).n2(x).n2(y + h - r + k).n2(x).n2(y + h - r).op("c");
  o.n2(x).n2(y + r).op("l");
  o.n2(x).n2(y + r - k).n2(x + r - k).n2(y).n2(x + r).n2(y).op("c");
  o.end("h");
}

void fill_polygon(PdfDocument& doc, const std::vector<PdfPoint>& points) {
  if (points.size() < 3) return;
  Ops o = ops(doc);
  o.pt(points[0]).end("m");
  for (size_t i = 1; i < points.size(); ++i) o.pt(points[i]).end("l");
  o.end("h f");
}

void stroke_line(PdfDocument& doc, double x1, double y1, double x2, double y2, double width) {
  // The width and the round cap stay set afterwards; stroke_dashed_line, which sets no cap, takes
  // over whichever is in force.
  ops(doc).n2(width).op("w 1 J").n2(x1).n2(y1).op("m").n2(x2).n2(y2).end("l S");
}

void stroke_dashed_line(PdfDocument& doc, double x1, double y1, double x2, double y2) {
  ops(doc).op("[3 2] 0 d").n2(0.6).op("w").n2(x1).n2(y1).op("m").n2(x2).n2(y2).end("l S [] 0 d");
}

void stroke_polyline(PdfDocument& doc, const std::vector<PdfPoint>& points, PathClose close,
                     LineDash dash, double width) {
  if (points.size() < 2) return;
  Ops o = ops(doc);
  if (dash == LineDash::Dashed) o.end("[3 2] 0 d");
  o.n2(width).op("w 1 j").pt(points[0]).end("m");
  for (size_t i = 1; i < points.size(); ++i) o.pt(points[i]).end("l");
  // h draws the last side back to the first point and joins it there, so callers need not repeat
  // that point.
  if (close == PathClose::Closed) o.end("h");
  o.end("S");
  // The dash pattern outlives the path; without this reset, later solid lines would come out
  // dashed.
  if (dash == LineDash::Dashed) o.end("[] 0 d");
}

void fill_circle(PdfDocument& doc, double cx, double cy, double radius, PdfColour colour) {
  // The colour goes on a line of its own before the path starts, and remains the fill colour
  // afterwards.
  set_fill_colour(doc, colour);
  circle_path(ops(doc), cx, cy, radius, "f");
}

void stroke_circle(PdfDocument& doc, double cx, double cy, double radius, double line_width) {
  Ops o = ops(doc);
  o.n2(line_width).op("w");
  circle_path(o, cx, cy, radius, "S");
}

double draw_text(PdfDocument& doc, double x, double y, PdfFontId font, double size,
                 PdfColour colour, std::string_view text, double tracking) {
  buffer_draw_text(open_page(doc).content, doc.fonts, x, y, font, size, colour, text, tracking);
  return measure_text_width(text, font == PdfFontId::Bold, size);
}

double min_ignoring_nan(double a, double b) {
  // Comparisons with NaN are false, so std::min alone would give a result that depends on the
  // order of its arguments. Two NaNs still yield NaN.
  if (std::isnan(a)) return b;
  if (std::isnan(b)) return a;
  return std::min(a, b);
}

std::optional<PdfRect> fitted_image_rect(const PdfDocument& doc, int64_t asset_id, double x,
                                         double top, double box_width, double box_height) {
  if (doc.images == nullptr) return std::nullopt;
  auto found = doc.images->find(asset_id);
  if (found == doc.images->end()) return std::nullopt;
  const PdfImage& image = found->second;
  // The smaller ratio makes both sides fit, and the cap of 1 below prevents enlarging. A 400 x 200
  // image in a 100 x 100 box has ratios 0.25 and 0.5, so it is placed at 100 x 50.
  double s = min_ignoring_nan(box_width / image.width, box_height / image.height);
  s = min_ignoring_nan(s, 1.0);
  PdfRect placed;
  placed.width = s * image.width;
  placed.height = s * image.height;
  placed.x = x + (box_width - placed.width) / 2;
  // This is top less half the spare height less the image height, in one step. In the same example
  // y is top - 75, which leaves 25 above and 25 below.
  placed.y = top - (box_height + placed.height) / 2;
  return placed;
}

std::optional<PdfRect> draw_image_fitted(PdfDocument& doc, int64_t asset_id, double x, double top,
                                         double box_width, double box_height) {
  const std::optional<PdfRect> fitted =
      fitted_image_rect(doc, asset_id, x, top, box_width, box_height);
  if (!fitted) return std::nullopt;
  const PdfRect placed = *fitted;
  if (doc.image_names != nullptr) {
    auto name = doc.image_names->find(asset_id);
    if (name != doc.image_names->end()) {
      std::string& out = open_page(doc).content;
      // An image is painted into a unit square, so the matrix scales by the placed width and
      // height and then moves it to x and y. q and Q confine that matrix to this image.
      Ops(out)
          .op("q")
          .n2(placed.width)
          .op("0 0")
          .n2(placed.height)
          .n2(placed.x)
          .n2(placed.y)
          .op("cm");
      out.append("/" + name->second + " Do Q\n");
    }
  }
  return placed;
}

}  // namespace loomaris::pdf
