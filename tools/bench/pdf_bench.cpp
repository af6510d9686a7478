// loomaris-pdf-bench: a 10-page document of tables, wrapped text and two
// images written by our PDF writer, against the same document written as HTML
// and printed by a headless Chromium. Both are timed the same way, as whole
// processes started with posix_spawn, in one run.
//
//   loomaris-pdf-bench [--runs N] [--browser-runs N] [--chromium PATH] [--keep DIR]
//   loomaris-pdf-bench html DIR               (writes index.html and its two images)
//   loomaris-pdf-bench write OUT.pdf DIR      (the timed process of our side: reads the
//                                              two images from DIR, writes the PDF)
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "html_text.hpp"
#include "pdf/blocks.hpp"
#include "pdf/drawing.hpp"
#include "pdf/file_writer.hpp"
#include "pdf/number_format.hpp"
#include "pdf/table.hpp"
#include "text/number_text.hpp"
#include "timed_process.hpp"

namespace fs = std::filesystem;
using namespace loomaris;
using benchtools::html_escape;
using benchtools::run_process;

namespace {

// The HTML breaks the page after each section and the PDF begins a page for each, so this is also
// the page count both sides aim at.
constexpr int kSections = 10;
// The asset numbers are the keys of the image table and the values of Section::image, where 0
// means no image, so neither may be 0.
constexpr int64_t kJpegAsset = 1;
constexpr int64_t kPngAsset = 2;

// A file that cannot be opened leaves `in` failed and throws. An empty file sets the failure on
// `out` instead, which is not tested, so it comes back as an empty string.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// The photo that the tests use too, found beside this source in the tree.
std::string jpeg_photo() {
  // __FILE__ is fixed when the program is built, so the source tree must still be there when
  // write_html runs. The timed "write" process does not need it: it reads the copy that write_html
  // made.
  return read_file(fs::path(__FILE__).parent_path() / "../../tests/fixtures/pdf/photo_rgb.jpg");
}

// A 320 x 240 RGBA swatch board, so that our side decodes and flattens a PNG.
std::string png_swatches() {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 320;
  image.height = 240;
  image.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> pixels(320 * 240 * 4);
  for (unsigned y = 0; y < 240; ++y) {
    for (unsigned x = 0; x < 320; ++x) {
      unsigned char* p = &pixels[(y * 320 + x) * 4];
      // Red runs from 0 to 255 across the width and blue does so down the height, while green
      // alternates between 60 and 200 in squares of 40 pixels: at x = 40, y = 0 the sum 1 + 0 is
      // odd, which gives 200. The top 20 rows are fully transparent, so the alpha channel has
      // something to flatten.
      p[0] = static_cast<unsigned char>(x * 255 / 319);
      p[1] = static_cast<unsigned char>(((x / 40 + y / 40) % 2) ? 200 : 60);
      p[2] = static_cast<unsigned char>(y * 255 / 239);
      p[3] = static_cast<unsigned char>(y < 20 ? 0 : 255);
    }
  }
  // The first call has no buffer and only works out the size; the second encodes into a string of
  // that size. If the first fails, the second has no room to write and its failure throws. The row
  // stride of 0 tells libpng that the rows are packed without gaps.
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
  std::string out(size, '\0');
  if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) {
    throw std::runtime_error("cannot encode the PNG");
  }
  out.resize(size);
  return out;
}

// The document's content, shared by the PDF and the HTML.
struct Section {
  // Text is held unescaped, since the PDF side draws it as it is and only write_html turns it into
  // markup.
  std::string title;
  std::string paragraph;
  std::vector<std::pair<std::string, std::string>> facts;
  std::vector<std::vector<std::string>> rows;
  int64_t image = 0;  // asset shown beside the facts, 0 for none
};

// Six columns, a count repeated by each row in sections(), by the column list in write_document
// and by the cell classes in write_html. Adding or moving a column means changing all of them.
const std::vector<std::string> kHeaders = {"Code", "Point of measure", "S", "M", "L", "Tolerance"};

// Takes no input and reads no clock or file, so the browser's page and each separate "write"
// process get identical content without passing it between them.
std::vector<Section> sections() {
  const char* names[] = {"Chest width", "Body length", "Shoulder",   "Sleeve length",
                         "Armhole",     "Hem width",   "Neck width", "Cuff opening"};
  std::vector<Section> out;
  for (int s = 1; s <= kSections; ++s) {
    Section sec;
    sec.title = "Section " + text::int_to_text(s) + " \u2014 Relaxed linen panjabi";
    std::string para;
    for (int i = 0; i < 5; ++i) {
      para +=
          "Measure the garment laid flat on a hard surface, buttons closed, without stretching "
          "the fabric; seams are pressed before measuring and every value is checked twice. ";
    }
    sec.paragraph = para;
    sec.facts = {{"Style", "LM-SS25-0" + text::int_to_text(s)},
                 {"Fabric", "100% linen, 160 GSM, garment washed"},
                 {"Target price", pdf::format_money_minor(245000 + s * 1250, "BDT")},
                 {"Season", "Spring/Summer 2025"}};
    for (int r = 0; r < 10; ++r) {
      // Sizes S and L lie 1.5 either side of M. Section 1, first row: base 40 + 0 + 1 = 41, so the
      // cells hold 39.5, 41 and 42.5.
      double base = 40 + r * 3.25 + s;
      // There are eight names for ten rows, so P9 and P10 take the first two names again.
      sec.rows.push_back({"P" + text::int_to_text(r + 1), names[r % 8],
                          pdf::format_decimal_trimmed(base - 1.5),
                          pdf::format_decimal_trimmed(base),
                          pdf::format_decimal_trimmed(base + 1.5), "\u00b1 0.5"});
    }
    // Only sections 1 and 6 carry an image; the others let the facts use the full width.
    sec.image = s == 1 ? kJpegAsset : s == 6 ? kPngAsset : 0;
    out.push_back(std::move(sec));
  }
  return out;
}

// Our side: load both stored images, draw ten pages, write the file.
std::string write_document(const fs::path& image_dir) {
  // Both images have to be in the table before the names are made from it, and the document is
  // then created from the two together. The file names are those that write_html stores.
  pdf::PdfImageTable images;
  images[kJpegAsset] = pdf::load_pdf_image(read_file(image_dir / "photo.jpg"));
  images[kPngAsset] = pdf::load_pdf_image(read_file(image_dir / "swatches.png"));
  pdf::PdfImageNames names = pdf::name_pdf_images(images);
  pdf::PdfDocument doc = pdf::a4_landscape_document(images, names);
  for (const Section& sec : sections()) {
    pdf::begin_pdf_page(doc, sec.title, sec.title, "", false);
    // No page furniture here: the content starts near the top of the page.
    double y = pdf::draw_section_heading(doc, 40, 555, sec.title);
    // The content runs from x = 40 to 801.89. Beside an image the facts stop at 40 + 480 = 520,
    // which leaves a gap of 20 before the image at 540, whose box of 261.89 ends at the same right
    // edge.
    double facts_width = sec.image ? 480 : 761.89;
    double below = pdf::draw_label_value_rows(doc, 40, y, facts_width, 140, sec.facts);
    if (sec.image) {
      pdf::draw_image_fitted(doc, sec.image, 540, y, 261.89, 150);
      // PDF heights grow upwards, so the smaller value is the lower one. With y at 530 and facts
      // ending at 450, the image box ends at 380 and the paragraph has to start below that.
      below = std::min(below, y - 150);
    }
    // The paragraph and the table are given no position of their own; they follow on from
    // cursor_y, so it has to be set before they are drawn.
    doc.cursor_y = below - 10;
    pdf::draw_paragraph(doc, sec.paragraph);
    doc.cursor_y -= 8;
    // Alignment matches the HTML grid: the three sizes to the right, the tolerance centred.
    pdf::draw_table(doc,
                    {{1},
                     {4},
                     {1, pdf::ColumnAlign::Right},
                     {1, pdf::ColumnAlign::Right},
                     {1, pdf::ColumnAlign::Right},
                     {2, pdf::ColumnAlign::Center}},
                    kHeaders, sec.rows, 8.5);
  }
  // The date is a constant, so the file's metadata does not depend on when the benchmark runs.
  return pdf::write_pdf_document(doc,
                                 {"Benchmark document", "PDF benchmark", "", "D:20250101000000Z"});
}

// The browser's side: the same content as one HTML page, a section per printed page.
void write_html(const fs::path& dir) {
  // Sets up both sides, not just the browser's: the "write" process loads these two images from
  // the same directory. It has to run before either side is timed.
  fs::create_directories(dir);
  write_file(dir / "photo.jpg", jpeg_photo());
  write_file(dir / "swatches.png", png_swatches());
  std::string h =
      "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
      "@page{size:A4 landscape;margin:14mm}"
      "body{font-family:Helvetica,Arial,sans-serif;color:#12151c;margin:0}"
      "section{page-break-after:always}"
      "h2{font-size:9.5pt;text-transform:uppercase;letter-spacing:.12em;border-left:4px solid "
      "#ff5a36;padding-left:8px}"
      ".top{display:flex;gap:20px}.facts{flex:1;border-collapse:collapse}"
      ".facts td{font-size:8.5pt;font-weight:bold;padding:7px 8px}"
      ".facts td:first-child{font-size:7pt;color:#707176;text-transform:uppercase;width:140px}"
      ".facts tr:nth-child(odd){background:#f6f3ec}"
      ".top img{max-width:262px;max-height:180px;object-fit:contain}"
      "p{font-style:italic;font-size:9pt;color:#707176}"
      "table.grid{width:100%;border-collapse:collapse;font-size:8.5pt}"
      ".grid th{background:#12151c;color:#fff;font-size:7.5pt;text-transform:uppercase;"
      "letter-spacing:.1em;padding:7px 10px;text-align:left}"
      ".grid td{padding:4px 10px;border-bottom:.5px solid #ddd8cc}"
      ".grid tr:nth-child(odd) td{background:#f6f3ec}.grid td:first-child{font-weight:bold}"
      ".r{text-align:right}.c{text-align:center}"
      "</style></head><body>";
  for (const Section& sec : sections()) {
    h += "<section><h2>" + html_escape(sec.title) +
         "</h2><div class=\"top\"><table class=\"facts\">";
    for (const auto& [label, value] : sec.facts) {
      h += "<tr><td>" + html_escape(label) + "</td><td>" + html_escape(value) + "</td></tr>";
    }
    h += "</table>";
    // The sources are relative, so the images must stay next to index.html under these names.
    if (sec.image == kJpegAsset) h += "<img src=\"photo.jpg\">";
    if (sec.image == kPngAsset) h += "<img src=\"swatches.png\">";
    h += "</div><p>" + html_escape(sec.paragraph) + "</p><table class=\"grid\"><tr>";
    for (const std::string& header : kHeaders) h += "<th>" + html_escape(header) + "</th>";
    h += "</tr>";
    for (const auto& row : sec.rows) {
      h += "<tr>";
      for (size_t j = 0; j < row.size(); ++j) {
        // Cells 2 to 4 are the sizes S, M and L, and cell 5 is the tolerance.
        const char* cls = j >= 2 && j <= 4 ? " class=\"r\"" : j == 5 ? " class=\"c\"" : "";
        h += std::string("<td") + cls + ">" + html_escape(row[j]) + "</td>";
      }
      h += "</tr>";
    }
    h += "</table></section>";
  }
  h += "</body></html>";
  write_file(dir / "index.html", h);
}

// Page objects of a PDF file ("/Type /Page" not followed by "s").
int count_pages(const std::string& pdf) {
  // Searches the raw bytes, so it sees only page objects stored uncompressed and spelled with this
  // single space.
  int pages = 0;
  for (size_t at = pdf.find("/Type /Page"); at != std::string::npos;
       at = pdf.find("/Type /Page", at + 1)) {
    // The search text is 11 characters long, so at + 11 is the character after it. An "s" there
    // means the "/Pages" tree node, which is not a page; a match at the very end of the file
    // counts.
    if (at + 11 >= pdf.size() || pdf[at + 11] != 's') ++pages;
  }
  return pages;
}

// All three are in milliseconds.
struct Timing {
  double median = 0;
  double min = 0;
  double max = 0;
};

// Takes a copy because it sorts. There must be at least one time, which main ensures by refusing
// counts below 1. An even count averages the middle two: 10, 20, 30 and 40 give 25.
Timing summarise(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  size_t n = ms.size();
  double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
  return {median, ms.front(), ms.back()};
}

std::string ms_text(double ms) {
  return text::double_to_fixed_text(ms, 1) + " ms";
}

// Runs the "write" processes first and the browser after them, then compares the medians. Writing
// the page and the images is left out of both timings.
int bench(int runs, int browser_runs, const std::string& chromium, const fs::path& keep) {
  // The process id keeps two benchmarks running at once out of each other's directory. A directory
  // given with --keep is used as it is and not removed afterwards.
  fs::path work = keep.empty() ? fs::temp_directory_path() /
                                     ("loomaris-pdf-bench-" + text::int_to_text(getpid()))
                               : keep;
  fs::create_directories(work);
  write_html(work / "html");
  // The link leads to the running executable on Linux, so our side is timed by starting this same
  // program again in its "write" mode, with start-up included as it is for the browser.
  const std::string self = fs::canonical("/proc/self/exe").string();

  std::vector<double> ours;
  for (int i = 0; i < runs; ++i) {
    ours.push_back(
        run_process({self, "write", (work / "loomaris.pdf").string(), (work / "html").string()}));
  }
  std::vector<double> browser;
  for (int i = 0; i < browser_runs; ++i) {
    // Each browser run gets a profile directory of its own, deleted after the run, so no run
    // starts with what an earlier one stored. It goes even with --keep.
    fs::path profile = work / ("profile-" + text::int_to_text(i));
    std::vector<std::string> argv = benchtools::chromium_print_argv(
        chromium, profile, work / "chromium.pdf", work / "html" / "index.html");
    browser.push_back(run_process(argv));
    fs::remove_all(profile);
  }
  Timing a = summarise(ours);
  Timing b = summarise(browser);
  // Each run writes over the same output file, so the page counts and sizes describe the last run
  // of each side.
  std::cout << "document: " << kSections
            << " sections of a table, wrapped text and label rows; a JPEG and a PNG image\n"
            << "loomaris PDF writer: median " << ms_text(a.median) << " (min " << ms_text(a.min)
            << ", max " << ms_text(a.max) << ") over " << runs << " processes, "
            << count_pages(read_file(work / "loomaris.pdf")) << " pages, "
            << fs::file_size(work / "loomaris.pdf") << " bytes\n"
            << "chromium print-to-pdf: median " << ms_text(b.median) << " (min " << ms_text(b.min)
            << ", max " << ms_text(b.max) << ") over " << browser_runs << " processes, "
            << count_pages(read_file(work / "chromium.pdf")) << " pages, "
            << fs::file_size(work / "chromium.pdf") << " bytes\n"
            << "ratio (medians): " << text::double_to_fixed_text(b.median / a.median, 1)
            << "x faster (target: 50x)\n";
  if (keep.empty()) fs::remove_all(work);
  // The exit status makes the target checkable by a script: medians of 500 and 8 ms give 62.5 and
  // status 0, while a ratio under 50 gives 1. The test uses the unrounded ratio, not the printed
  // one.
  return b.median / a.median >= 50 ? 0 : 1;
}

}  // namespace

// The two modes with a fixed number of arguments are tried first; otherwise the arguments are read
// as pairs of option and value for bench.
int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 3 && args[0] == "write") {
      write_file(args[1], write_document(args[2]));
      return 0;
    }
    if (args.size() == 2 && args[0] == "html") {
      write_html(args[1]);
      return 0;
    }
    int runs = 30;
    int browser_runs = 5;
    std::string chromium = "/usr/bin/chromium";
    fs::path keep;
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
      // Called only in the branches that need a number, so a path given to --chromium or --keep is
      // never parsed as one. The lower limit gives summarise at least one time, and the upper one
      // keeps the value within an int.
      auto count = [&] {
        auto n = text::parse_i64(args[i + 1]);
        if (!n || *n < 1 || *n > 10000) throw std::runtime_error("bad count " + args[i + 1]);
        return static_cast<int>(*n);
      };
      if (args[i] == "--runs") {
        runs = count();
      } else if (args[i] == "--browser-runs") {
        browser_runs = count();
      } else if (args[i] == "--chromium") {
        chromium = args[i + 1];
      } else if (args[i] == "--keep") {
        keep = args[i + 1];
      }
    }
    return bench(runs, browser_runs, chromium, keep);
  } catch (const std::exception& e) {
    // Status 2 sets an error apart from a run that finished but missed the target, which returns
    // 1.
    std::cerr << "loomaris-pdf-bench: " << e.what() << "\n";
    return 2;
  }
}
