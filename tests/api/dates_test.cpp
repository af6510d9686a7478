/*
 * Pins the date helpers by tables of input and expected output: lenient display and PDF
 * formatting, conversion between ISO text and Unix seconds, day numbers, strict parsing of typed
 * dates, and the database's clock. The parsers differ in strictness on purpose of their tables, so
 * a case accepted by one may be refused by another.
 */
#include <gtest/gtest.h>

#include "base/dates.hpp"
#include "db/db_clock.hpp"
#include "db/sqlite.hpp"

namespace loomaris {
namespace {

TEST(Dates, DisplayDates) {
  // Fewer than three parts, or a month outside 1 to 12, returns the text unchanged, while a day
  // that does not parse shows as 0. Month and day are read as numbers, so "+1" is January.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"2024-03-05", "5 Mar 2024"},  {"2024-03-05T10:00:00Z", "5 Mar 2024"},
      {"2024-13-05", "2024-13-05"},  {"2024-03", "2024-03"},
      {"2024-03-xx", "0 Mar 2024"},  {"", ""},
      {"2024-12-31", "31 Dec 2024"}, {"2024-+1-07", "7 Jan 2024"},
      {"99-1-1", "1 Jan 99"},        {"2024-03-05-09", "5 Mar 2024"},
      {"2024-03--5", "0 Mar 2024"},  {"2024-00-05", "2024-00-05"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_display_date(c.in), c.out) << c.in;
  // Ten bytes that end inside a character: the whole text is the date part,
  // whose day then does not parse.
  EXPECT_EQ(format_display_date("2024-03-0৳"), "0 Mar 2024");
  EXPECT_EQ(format_display_date("2024-0৳"), "2024-0৳");
}

// The digits are kept in order, at most 14 of them, so the fraction .123456 is dropped and empty
// text leaves just "D:Z".
TEST(Dates, PdfDates) {
  EXPECT_EQ(to_pdf_date("2024-03-05T10:20:30Z"), "D:20240305102030Z");
  EXPECT_EQ(to_pdf_date("2024-03-05"), "D:20240305Z");
  EXPECT_EQ(to_pdf_date(""), "D:Z");
  EXPECT_EQ(to_pdf_date("2024-03-05 10:20:30.123456"), "D:20240305102030Z");
}

TEST(Dates, UnixTimeToIso) {
  // The second before the epoch needs division that rounds down: -1 is day -1 at 23:59:59, not day
  // 0 with negative seconds.
  struct Case {
    int64_t secs;
    const char* iso;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {86401, "1970-01-02T00:00:01Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
      {-62135596800, "0001-01-01T00:00:00Z"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_unix_time_iso(c.secs), c.iso) << c.secs;
}

TEST(Dates, IsoToUnixTime) {
  // The day is checked only against 1 to 31, not the month's length: 1970-02-31 counts 31 + 30 =
  // 61 days, or 5270400 seconds, which is 3 March. Second 60 likewise runs into the next day, but
  // hour 24 and a zone offset are refused.
  struct Case {
    const char* text;
    std::optional<int64_t> secs;
  } cases[] = {
      {"1970-01-01", 0},
      {" 1970-01-02T00:00:01Z\n", 86401},
      {"1970-01-01 10:30", 37800},
      {"1970-01-0110:30", 37800},
      {"1970-01-01T10:30:00.250Z", 37800},
      {"1970-01-01T10", 36000},
      {"1970-02-31", 5270400},
      {"1970-01-01T23:59:60", 86400},
      {"1970-01-01T24:00", std::nullopt},
      {"1970-01-01T", std::nullopt},
      {"1970-01-01T10:00+06:00", std::nullopt},
      {"1970-1-1", std::nullopt},
      {"1970-13-01", std::nullopt},
      {"1970-01-32", std::nullopt},
      {"1970-01-00", std::nullopt},
      {"19700101", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_iso_datetime_secs(c.text), c.secs) << c.text;
}

TEST(Dates, CivilDays) {
  EXPECT_EQ(days_from_civil(2000, 3, 1), 11017);
  EXPECT_EQ(days_from_civil(1969, 12, 31), -1);
  EXPECT_EQ(days_from_civil(1970, 1, 1), 0);
  // The round trip covers a day before year 1 (-800000) and 9999-12-31 (2932896).
  for (int64_t d : {-800000, -1, 0, 11017, 2932896}) {
    auto c = civil_from_days(d);
    EXPECT_EQ(days_from_civil(c.year, c.month, c.day), d);
  }
}

// Unlike parse_iso_datetime_secs, this parser checks the month's real length and takes neither
// surrounding space nor a time.
TEST(Dates, UserEnteredDates) {
  EXPECT_TRUE(parse_iso_date("2024-02-29"));
  for (const char* bad : {"2023-02-29", "2024-1-01", "2024-13-01", "2024-04-31", "2024-04-00",
                          " 2024-04-01", "2024-04-01T00:00", "abcd-ef-gh", "2024/04/01"}) {
    EXPECT_FALSE(parse_iso_date(bad)) << bad;
  }
  EXPECT_EQ(format_iso_date(*parse_iso_date("0999-01-09")), "0999-01-09");
}

TEST(Dates, DatabaseClock) {
  auto db = db::Connection::open_in_memory();
  std::string now = db::db_now_iso8601(db);
  // Fatal on purpose: the index and back() below need a string of the full length.
  ASSERT_EQ(now.size(), 20u);
  EXPECT_EQ(now[10], 'T');
  EXPECT_EQ(now.back(), 'Z');
  EXPECT_TRUE(parse_iso_datetime_secs(now));
}

}  // namespace
}  // namespace loomaris
