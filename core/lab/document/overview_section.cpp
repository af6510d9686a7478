// 2 · Style Overview: the facts of the style in the "Style information"
// panel on the left, and on the right the cards of the version's intents and
// key features and the colourway swatches. Facts that do not fit the panel
// continue in a panel of their own on a continuation page, as the cards do;
// a card taller than a whole page continues between its lines.
#include <cmath>
#include <memory>

#include "lab/document/column_flow.hpp"
#include "lab/document/page_text.hpp"
#include "lab/document/sections.hpp"
#include "pdf/drawing.hpp"
#include "pdf/number_format.hpp"
#include "pdf/text_fit.hpp"
#include "pdf/winansi.hpp"
#include "text/checked_arithmetic.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// The cards column runs from 506 to 801.89. Its text is 32 narrower than the card, 16 on each
// side, which is why headings and text start at the literal 522 below; change these numbers
// together.
constexpr double kCardX = 506;
constexpr double kCardWidth = 295.89;
constexpr double kCardTextWidth = 263.89;

// Builds the rows in the order they are printed. The four rows that come from the style are left
// out altogether when the snapshot has none, while a missing single value keeps its row and shows
// a dash, so the panel's row count depends on the snapshot.
std::vector<pdf::LabelValue> style_facts(const SnapshotView& snapshot) {
  const DetailsView& d = details_or_empty(snapshot);
  std::vector<pdf::LabelValue> rows;
  if (snapshot.style) {
    const StyleView& style = *snapshot.style;
    rows.push_back({"Style", style.code + " \u2014 " + style.name});
    // The price is scaled to minor units and rounded before the integer conversion, because binary
    // fractions can fall just short: 19.99 * 100 gives 1998.999..., which round lifts to 1999.
    rows.push_back(
        {"Target price",
         style.target_price
             ? pdf::format_money_minor(
                   text::saturating_double_to_i64(std::round(*style.target_price * 100)), "BDT")
             : std::string(kDash)});
    rows.push_back({"MOQ per colour", style.moq_per_colour
                                          ? pdf::format_plain_integer(*style.moq_per_colour)
                                          : std::string(kDash)});
    rows.push_back({"Lead time", style.lead_days ? text::int_to_text(*style.lead_days) + " days"
                                                 : std::string(kDash)});
  }
  rows.push_back({"Lifecycle status", snapshot.lifecycle_status});
  rows.push_back({"Season", text_or_dash(d.season_label)});
  rows.push_back({"Category", text_or_dash(snapshot.garment_class)});
  rows.push_back({"Department", text_or_dash(d.department)});
  // Sizes S, M and L with base M read "S · M · L / base M"; with neither recorded the row reads "—
  // / base —".
  rows.push_back({"Size range / base",
                  (snapshot.size_set.empty() ? std::string(kDash)
                                             : join_texts(snapshot.size_set, " \u00b7 ")) +
                      " / base " + text_or_dash(snapshot.base_size)});
  // The row appears only when a main fabric line exists. Composition and weight are added each on
  // its own, so a line with a weight of 180 but no composition still gives "Jersey · 180 GSM"
  // without an empty separator.
  if (const BomView* fabric = main_fabric_line(snapshot)) {
    std::string value = fabric->component;
    if (fabric->composition) value += " \u00b7 " + *fabric->composition;
    if (fabric->gsm) value += " \u00b7 " + pdf::format_decimal_trimmed(*fabric->gsm) + " GSM";
    rows.push_back({"Main fabric", value});
  }
  std::vector<std::string> names;
  for (const ColourwayView& c : snapshot.colourways) names.push_back(c.name);
  // Two colourways give "2 (Navy, Ecru)". Every name is listed here, whereas the swatch card stops
  // at four.
  rows.push_back({"Colourways", names.empty() ? "none recorded"
                                              : text::uint_to_text(names.size()) + " (" +
                                                    join_texts(names, ", ") + ")"});
  rows.push_back({"Origin", text_or_dash(d.origin_country)});
  // A chart without a version number prints as "copied at v0", and one without a name prints a
  // dash in its place.
  if (snapshot.chart) {
    rows.push_back({"Size chart", text_or_dash(snapshot.chart->name) + " (copied at v" +
                                      text::int_to_text(snapshot.chart->version.value_or(0)) +
                                      ")"});
  }
  rows.push_back({"Measurement condition", text_or_dash(snapshot.measurement_condition)});
  rows.push_back({"Compliance mode", text_or_dash(snapshot.compliance_mode)});
  return rows;
}

// The facts panel of one page: as many rows as fit above the bottom limit,
// the panel sized to them; the rest waits for the next page.
FlowStep facts_step(std::vector<pdf::LabelValue> rows) {
  // The rows live behind a shared pointer because the step is called again for each page: whatever
  // one call leaves must still be there for the next, also when the step itself has been copied.
  auto left = std::make_shared<std::vector<pdf::LabelValue>>(std::move(rows));
  return [left](pdf::PdfDocument& doc, FlowColumn& column, double& y) {
    const double top = y;
    const double rows_top = top - 42;
    // The room for rows is what remains under the heading (42) and above a lower margin (6). Those
    // two make up the 48 that the panel height starts from.
    auto fitting = take_fitting_rows(*left, 290, rows_top - 6 - pdf::bottom_limit(doc), true);
    double height = 48;
    for (const pdf::LabelValue& row : fitting) {
      // A row takes 11.5 for each wrapped line plus 11, but at least 24: one line comes to 22.5
      // and is raised to 24, two lines take 34. The wrapping must use the font size the rows are
      // drawn with, or the panel and its text drift apart.
      height += std::max(
          24.0,
          11.5 * static_cast<double>(pdf::break_text_lines(row.second, true, 8.5, 286).size()) +
              11);
    }
    // Keeps the panel's lower edge at or above the bottom limit even when the summed row heights
    // come to more than the space left.
    height = std::min(height, top - pdf::bottom_limit(doc));
    pdf::draw_panel(doc, 40, top, 452, height, pdf::WHITE, pdf::RULE);
    double below = pdf::draw_section_heading(doc, 56, top - 14, "Style information");
    pdf::draw_label_value_rows(doc, 48, below - 4, 436, 138, fitting);
    column.drawn_on_page = true;
    y = top - height;
    // Returning false while rows remain asks for another call on the next page; true ends the
    // step.
    return left->empty();
  };
}

enum class CardKind { Text, Bullets };

// A Text card needs at least one item, since card_step reads items.front() without checking. A
// Bullets card holds one item for each bullet.
struct Card {
  std::string title;
  CardKind kind = CardKind::Text;
  std::vector<std::string> items;  // the one text of a text card
};

std::vector<Card> intent_cards(const DetailsView& d) {
  std::vector<Card> cards;
  if (d.design_intent) cards.push_back({"Design intent", CardKind::Text, {*d.design_intent}});
  if (d.fit_intent) cards.push_back({"Fit intent", CardKind::Text, {*d.fit_intent}});
  if (!d.key_features.empty()) cards.push_back({"Key features", CardKind::Bullets, d.key_features});
  if (d.measurements_basis) {
    // The placeholder is added only when all four sources are missing. A measurements basis alone
    // is enough to suppress it, and so is any earlier card, so the column has at least one card.
    cards.push_back({"Measurements basis", CardKind::Text, {*d.measurements_basis}});
  } else if (cards.empty()) {
    cards.push_back(
        {"Design intent", CardKind::Text, {"No design intent recorded for this version."}});
  }
  return cards;
}

// One card: whole where it fits, on the next page when it does not, and
// between its lines (or bullets) when it is taller than a whole page.
FlowStep card_step(Card card) {
  auto state = std::make_shared<Card>(std::move(card));
  // The text is wrapped once, when the step is made, and later calls only use up the lines. For a
  // bullets card this list stays empty and the items themselves are used up instead.
  auto lines = std::make_shared<std::vector<std::string>>();
  if (state->kind == CardKind::Text) {
    *lines = pdf::break_text_lines(state->items.front(), false, 9, kCardTextWidth);
  }
  return [state, lines](pdf::PdfDocument& doc, FlowColumn& column, double& y) {
    const double bottom = pdf::bottom_limit(doc);
    // A bullet wraps at 249.89, which is 14 narrower than the card's text width. Each takes 11.7 a
    // line plus 5 below it, so a bullet of two lines takes 28.4.
    auto bullet_height = [](const std::string& item) {
      return 11.7 * static_cast<double>(pdf::break_text_lines(item, false, 8.5, 249.89).size()) + 5;
    };
    // 52 is the card's height apart from its content, so a text of ten lines needs 52 + 128 = 180.
    double h = 52;
    if (state->kind == CardKind::Text) {
      h += 12.8 * static_cast<double>(lines->size());
    } else {
      for (const std::string& item : state->items) h += bullet_height(item);
    }
    size_t take = state->kind == CardKind::Text ? lines->size() : state->items.size();
    if (y - h < bottom) {
      // Gives up before anything is drawn or changed, so that the next call can place the card
      // whole on a fresh page. This relies on drawn_on_page being false there; if it stayed true,
      // a tall card would never reach the splitting below.
      if (column.drawn_on_page) return false;
      // Taller than a page: what fits now, the rest on the next page.
      double room = y - bottom - 52;
      take = 0;
      h = 52;
      // Takes as many lines as the room holds: with a room of 100, seven lines need 89.6 and an
      // eighth would need 102.4, so take is 7.
      if (state->kind == CardKind::Text) {
        while (take < lines->size() && 12.8 * static_cast<double>(take + 1) <= room) ++take;
        // At least one line is taken even when none fits, since a step that drew nothing would
        // return unfinished without getting any further.
        take = std::max<size_t>(take, 1);
        h += 12.8 * static_cast<double>(take);
      } else {
        // Bullets are not split between their lines. Each one taken lowers room and raises h by
        // the same amount: a room of 60 holds three bullets of one line (50.1) and leaves 9.9, too
        // little for a fourth.
        while (take < state->items.size() && bullet_height(state->items[take]) <= room) {
          room -= bullet_height(state->items[take]);
          h += bullet_height(state->items[take]);
          ++take;
        }
        // A single bullet taller than the room is drawn anyway, for the same reason as the single
        // line above: the step has to advance.
        if (take == 0) {
          take = 1;
          h += bullet_height(state->items[0]);
        }
      }
    }
    pdf::draw_panel(doc, kCardX, y, kCardWidth, h, pdf::PANEL, pdf::RULE);
    double t = pdf::draw_section_heading(doc, 522, y - 14, state->title) - 6;
    if (state->kind == CardKind::Text) {
      for (size_t i = 0; i < take; ++i) {
        pdf::draw_text(doc, 522, t - 9, pdf::PdfFontId::Regular, 9, pdf::INK, (*lines)[i], 0);
        // Lines are drawn 12.78 apart but 12.8 is reserved for each, so the text does not outgrow
        // the panel as lines add up.
        t -= 12.78;
      }
      // Dropping the drawn lines makes the first undrawn line the start of the next call; the
      // bullets below are treated the same way.
      lines->erase(lines->begin(), lines->begin() + static_cast<std::ptrdiff_t>(take));
    } else {
      std::vector<std::string> drawn(state->items.begin(),
                                     state->items.begin() + static_cast<std::ptrdiff_t>(take));
      pdf::draw_bullet_list(doc, 522, t, kCardTextWidth, drawn, 8.5);
      state->items.erase(state->items.begin(),
                         state->items.begin() + static_cast<std::ptrdiff_t>(take));
    }
    column.drawn_on_page = true;
    // Leaves a gap of 14 under the card for whatever comes next in the column.
    y -= h + 14;
    bool done = state->kind == CardKind::Text ? lines->empty() : state->items.empty();
    // The suffix is added once, after the first part is drawn, so a card spread over three pages
    // is titled "Key features", then "Key features (continued)" twice.
    if (!done && !state->title.ends_with(" (continued)")) state->title += " (continued)";
    return done;
  };
}

void draw_colourways_card(pdf::PdfDocument& doc, const SnapshotView& snapshot, double y) {
  pdf::draw_panel(doc, kCardX, y, kCardWidth, 92, pdf::WHITE, pdf::RULE);
  double t = pdf::draw_section_heading(doc, 522, y - 14, "Colourways");
  // The card has a fixed height and one row of swatches, centred at 536, 604, 672 and 740.
  // Colourways from the fifth on get no swatch.
  for (size_t k = 0; k < snapshot.colourways.size() && k < 4; ++k) {
    const ColourwayView& c = snapshot.colourways[k];
    const double cx = 536 + 68 * static_cast<double>(k);
    const double cy = t - 24;
    // A colourway without a hex value, or with one that does not parse, is filled with the sand
    // colour.
    std::optional<pdf::PdfColour> colour = c.hex ? pdf::parse_hex_colour(*c.hex) : std::nullopt;
    pdf::fill_circle(doc, cx, cy, 14, colour.value_or(pdf::SAND));
    // The outline keeps a white or very pale swatch visible on the white panel.
    pdf::set_stroke_colour(doc, pdf::RULE);
    pdf::stroke_circle(doc, cx, cy, 14, 0.75);
    // The name is put in capitals before it is shortened, so that the fit is measured on the
    // letters actually drawn.
    std::string name = pdf::fit_text_with_ellipsis(text::unicode_upper(c.name), true, 6.5, 62);
    draw_centred_text(doc, cx, t - 50, pdf::PdfFontId::Bold, 6.5, pdf::MUTED, name, 0.06);
  }
}

}  // namespace

// Starts the page, then queues the facts in one column and the cards in the other, and lets the
// column flow run both. The order in which steps are pushed is the order down the column, so the
// colourways card comes last.
void render_style_overview_section(pdf::PdfDocument& doc, const SnapshotView& snapshot,
                                   const PackLabels& labels) {
  pdf::begin_pdf_page(doc, "2 \u00b7 Style Overview", "Style Overview",
                      style_subtitle_line(snapshot, labels), false);
  // Both columns exist before the references to them are taken; adding a column afterwards could
  // move the vector's storage and leave those references dangling.
  std::vector<FlowColumn> columns(2);
  FlowColumn& facts = columns[0];
  facts.x = 40;
  facts.width = 452;
  facts.steps.push_back(facts_step(style_facts(snapshot)));

  FlowColumn& cards = columns[1];
  cards.x = kCardX;
  cards.width = kCardWidth;
  cards.floor = pdf::bottom_limit(doc);
  // The cards are copies of the snapshot's texts, so moving them into the steps leaves the
  // snapshot intact.
  for (Card& card : intent_cards(details_or_empty(snapshot))) {
    cards.steps.push_back(card_step(std::move(card)));
  }
  if (!snapshot.colourways.empty()) {
    // The swatch card is 92 high and may end no lower than 58, so it needs y to be at least 150.
    // It then moves y by 106, its height plus the gap of 14. The snapshot is captured by
    // reference, which holds because the flow runs before this function returns.
    cards.steps.push_back(drawing_step([](double y) { return y - 92 >= 58; },
                                       [&snapshot](pdf::PdfDocument& d, double& y) {
                                         draw_colourways_card(d, snapshot, y);
                                         y -= 106;
                                       }));
  }
  run_column_flow(doc, columns);
}

}  // namespace loomaris::lab
