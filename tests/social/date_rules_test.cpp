// The date rules of the social calendar, as tables: a day's date, label and
// sort key in a year, the dates of the scheduler (each accepted time read back
// by the sqlite3 shell's date(), which the due list relies on), the moved and
// displayed dates, and the year rule of the routes.
#include <gtest/gtest.h>

#include "base/dates.hpp"
#include "social/days.hpp"
#include "social/schedule_time.hpp"
#include "social/year_rule.hpp"
#include "social_fixture.hpp"

namespace loomaris::social {
namespace {

using testing::error_message;
using testing::SocialWorkspace;

// Built in memory, with no database row. Month and day stay unset, so custom_date is the one
// source for the date, the label and the sort key, and a null date passes through as null. Id 13
// follows the twelve built-in days.
SocialDay custom_day(std::optional<std::string> date) {
  SocialDay day;
  day.id = 13;
  day.key = "custom-13";
  day.name = "Showroom opening";
  day.custom = true;
  day.custom_date = std::move(date);
  return day;
}

TEST(SocialDays, BuiltInDaysDateLabelAndSortKeyIn2025) {
  struct Case {
    const char* key;
    std::optional<std::string> date;
    const char* label;
    int64_t sort_key;
  };
  // The rows stand in id order, because the loop pairs days[i] with cases[i] and expects id i + 1.
  // A sort key is month * 100 + day, so 21 Feb gives 2 * 100 + 21 = 221. A day without an exact
  // date takes the 15th of its first month: "Mar" gives 315, and "May–Jun" gives 515, the same key
  // as mothers.
  const std::vector<Case> cases = {
      {"ekushey", "2025-02-21", "21 Feb", 221},
      {"valentine", "2025-02-14", "14 Feb", 214},
      {"eidfitr", std::nullopt, "Mar ◆ (moon-dependent)", 315},
      {"independence", "2025-03-26", "26 Mar", 326},
      {"boishakh", "2025-04-14", "14 Apr", 414},
      {"mothers", std::nullopt, "May ◆", 515},
      {"eidadha", std::nullopt, "May–Jun ◆ (moon-dependent)", 515},
      {"puja", std::nullopt, "Sep–Oct ◆", 915},
      {"victory", "2025-12-16", "16 Dec", 1216},
      {"christmas", "2025-12-25", "25 Dec", 1225},
      {"newyear", "2025-12-31", "31 Dec", 1231},
      {"winter", std::nullopt, "Nov", 1115},
  };
  SocialWorkspace ws;
  std::vector<SocialDay> days = list_social_days(ws.db());
  // A wrong count ends the test here; the loop would otherwise index past the end of a shorter
  // list.
  ASSERT_EQ(days.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].key);
    EXPECT_EQ(days[i].id, static_cast<int64_t>(i + 1));
    EXPECT_EQ(days[i].key, cases[i].key);
    EXPECT_EQ(social_day_date(days[i], 2025), cases[i].date);
    EXPECT_EQ(social_day_date_label(days[i]), cases[i].label);
    EXPECT_EQ(social_day_sort_key(days[i]), cases[i].sort_key);
    EXPECT_TRUE(social_day_shown_in(days[i], 2031));
  }
}

TEST(SocialDays, CustomDaysByTheirOwnDate) {
  struct Case {
    std::optional<std::string> custom_date;
    std::optional<std::string> date;
    const char* label;
    int64_t sort_key;
    bool shown_in_2026;
  };
  // For the sort key, a month that does not read falls back to December and a day that does not
  // read to the 15th. So "2026-x7-09" gives 12 * 100 + 9 = 1209, "2026-07" gives 7 * 100 + 15 =
  // 715, and a null date gives 1215. "+7" and "+9" do read as numbers and give 709. The year is
  // judged apart from them: "2026-0" still shows in 2026.
  const std::vector<Case> cases = {
      {"2026-03-20", "2026-03-20", "20 Mar 2026", 320, true},
      {"2026-02-14", "2026-02-14", "14 Feb 2026", 214, true},
      {"2027-11-05", "2027-11-05", "5 Nov 2027", 1105, false},
      {std::nullopt, std::nullopt, "", 1215, false},
      {"2026-0", "2026-0", "2026-0", 1215, true},              // shorter than 7 characters
      {"2026-07", "2026-07", "2026-07", 715, true},            // no day part: the 15th
      {"2026-x7-09", "2026-x7-09", "2026-x7-09", 1209, true},  // a month that does not read
      {"2026-+7-+9", "2026-+7-+9", "9 Jul 2026", 709, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.custom_date.value_or("NULL"));
    const SocialDay day = custom_day(c.custom_date);
    // A custom day keeps its own date in every year's calendar.
    EXPECT_EQ(social_day_date(day, 2031), c.date);
    EXPECT_EQ(social_day_date_label(day), c.label);
    EXPECT_EQ(social_day_sort_key(day), c.sort_key);
    EXPECT_EQ(social_day_shown_in(day, 2026), c.shown_in_2026);
  }
}

TEST(SocialDays, MonthLabelsShareTheDisplayDatesTable) {
  for (int64_t month = 1; month <= 12; ++month) {
    const std::string date =
        "2026-" + std::string(month < 10 ? "0" : "") + std::to_string(month) + "-05";
    // The two functions must name the month alike, so a change to the names of one alone fails
    // here.
    EXPECT_EQ(format_display_date(date), "5 " + std::string(month_abbreviation(month)) + " 2026");
  }
  EXPECT_EQ(month_abbreviation(0), "");
  EXPECT_EQ(month_abbreviation(13), "");
  // Month 13 has no name, so the label is the day, a space and nothing more; the trailing space
  // belongs to the expected text.
  SocialDay odd;
  odd.month = 13;
  odd.day = 21;
  EXPECT_EQ(social_day_date_label(odd), "21 ");
}

TEST(SocialDates, MovedAndDisplayedDates) {
  struct Moved {
    const char* text;
    int64_t days;
    std::optional<std::string> result;
  };
  // The form with a day offset carries an overflowing day onwards, even for an offset of 0: 30 Feb
  // 2025 is two days past 28 Feb and becomes 2025-03-02. A time after the date is ignored. Text
  // without a day part or without hyphens gives null.
  for (const Moved& c : std::vector<Moved>{{"2025-02-30", 0, "2025-03-02"},
                                           {"2024-03-01", -1, "2024-02-29"},
                                           {"2025-12-16", -7, "2025-12-09"},
                                           {"2025-12-16T10:00", -7, "2025-12-09"},
                                           {"2025-12", 0, std::nullopt},
                                           {"2025/12/16", 0, std::nullopt}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_iso_date(c.text, c.days), c.result);
  }
  struct Shown {
    const char* text;
    const char* shown;
  };
  // The day loses its leading zero and a time is dropped. Text that is no date, such as one with
  // month 13, comes back unchanged.
  for (const Shown& c : std::vector<Shown>{{"2026-03-05", "5 Mar 2026"},
                                           {"2026-03-05T10:00", "5 Mar 2026"},
                                           {"2025-13-01", "2025-13-01"},
                                           {"20260305", "20260305"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_display_date(c.text), c.shown);
  }
}

// A custom day's date is a real day written YYYY-MM-DD; a time to go out may add a time of day.
TEST(SocialDates, IsoDatesAndScheduledTimes) {
  struct Case {
    const char* text;
    bool date;
    bool scheduled;
  };
  // A time follows a T or one space and needs hours and minutes of two digits each. A fraction
  // needs seconds before it and a digit after its point. A Z may end the time, but an offset such
  // as +06:00 is refused.
  const std::vector<Case> cases = {
      {"2024-02-29", true, true},
      {"0000-01-01", true, true},
      {"2023-02-29", false, false},
      {"2024-2-29", false, false},
      {"2025-12-10T09:00", false, true},
      {"2025-12-10 09:00", false, true},
      {"2025-12-10T09:00:30", false, true},
      {"2025-12-10T09:00:30.125", false, true},
      {"2025-12-10T09:00Z", false, true},
      {"2025-12-10 23:59:59Z", false, true},
      {"2025-12-10Tnonsense", false, false},
      {"2025-12-10T", false, false},
      {"2025-12-10 09", false, false},
      {"2025-12-10T24:00", false, false},
      {"2025-12-10T09:60", false, false},
      {"2025-12-10T09:00:61", false, false},
      {"2025-12-10T09:00:30.", false, false},
      {"2025-12-10T09:00.5", false, false},
      {"2025-12-10T09:00+06:00", false, false},
      {"2025-12-10T9:00", false, false},
      {"2025-12-16x09:00", false, false},
      {"2025-12-10ZZ", false, false},
      {" 2025-12-10", false, false},
      {"2025-12-10 ", false, false},
      {"10/12/2025", false, false},
      {"2025-02-30", false, false},
  };
  SocialWorkspace ws;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The one-argument form is stricter than the one with an offset: it refuses 2025-02-30 instead
    // of carrying it into March, and it refuses a time after the date.
    EXPECT_EQ(parse_iso_date(std::string_view(c.text)).has_value(), c.date);
    EXPECT_EQ(is_iso_date_or_datetime(c.text), c.scheduled);
    if (c.scheduled) {
      // The due list reads the day through SQLite's date(): every accepted time must read.
      EXPECT_EQ(ws.sqlite("SELECT date('" + std::string(c.text) + "');"),
                std::string(c.text).substr(0, 10) + "\n");
    }
  }
}

TEST(SocialYears, TheYearRuleOfTheRoutes) {
  SocialWorkspace ws;
  // Without a year the clock's year counts. It starts in 2025 and is then moved to 2031, the
  // answer the query table expects for its cases without a year.
  EXPECT_EQ(resolve_social_year(ws.db(), std::nullopt), 2025);
  ws.clock.set("2031-01-01T00:00:00Z");
  EXPECT_EQ(resolve_social_year(ws.db(), std::nullopt), 2031);
  // 2000 and 2100 are the ends of the range and both are accepted; the table holds the first
  // values refused, 1999 and 2101.
  EXPECT_EQ(resolve_social_year(ws.db(), 2000), 2000);
  EXPECT_EQ(resolve_social_year(ws.db(), 2100), 2100);

  struct Query {
    const char* query;
    int status;
    const char* answer;  // the year, or the refusal's message
  };
  // Two refusals are told apart: a whole number outside the range is named in the message, while
  // text that is no whole number gets the general one. The long row of nines does not fit a 64-bit
  // integer, so it counts as unreadable and not as out of range.
  const std::vector<Query> cases = {
      {"", 200, "2031"},
      {"?year", 200, "2031"},  // a pair without "=" names no year
      {"?year=2100", 200, "2100"},
      {"?year=+2030", 200, "2030"},
      {"?other=1&year=2027", 200, "2027"},
      {"?year=1999", 400, "year 1999 is out of range"},
      {"?year=2101", 400, "year 2101 is out of range"},
      {"?year=-2025", 400, "year -2025 is out of range"},
      {"?year=", 400, "query parameter 'year' must be a year"},
      {"?year=+", 400, "query parameter 'year' must be a year"},
      {"?year=20x5", 400, "query parameter 'year' must be a year"},
      {"?year=2025.0", 400, "query parameter 'year' must be a year"},
      {"?year=99999999999999999999", 400, "query parameter 'year' must be a year"},
  };
  for (const Query& c : cases) {
    SCOPED_TRACE(c.query);
    ApiReply reply = ws.calendar(c.query);
    ASSERT_EQ(reply.status, c.status) << reply.body.dump();
    if (c.status == 200) {
      EXPECT_EQ(std::to_string(reply.body["year"].get<int64_t>()), c.answer);
    } else {
      EXPECT_EQ(testing::error_code(reply), "validation");
      EXPECT_EQ(error_message(reply), c.answer);
    }
  }
}

}  // namespace
}  // namespace loomaris::social
