/*
 * Supplies the calendar's two tables and the built-in days as a pair: a SQL text that creates what
 * is absent, and a function that adds the absent seed rows. Both can run again on a filled
 * database without changing the rows it holds. The tables must exist before the function runs,
 * because it starts by reading social_days.
 */
#include "social/schema.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loomaris::social {

namespace {

// IF NOT EXISTS leaves a table that is already there as it is, so a column added to this text does
// not reach an existing database. The defaults of social_posts matter to the code that creates
// posts: an insert naming only day_id and year gets status 'idea', empty text and both times from
// here.
const char* const kSocialCalendarTables = R"SQL(
CREATE TABLE IF NOT EXISTS social_days (
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  month INTEGER,
  day INTEGER,
  date_note TEXT,
  idea_seed TEXT NOT NULL,
  custom INTEGER NOT NULL DEFAULT 0,
  custom_date TEXT,
  prompt TEXT
);
CREATE TABLE IF NOT EXISTS social_posts (
  id INTEGER PRIMARY KEY,
  day_id INTEGER NOT NULL REFERENCES social_days(id),
  year INTEGER NOT NULL,
  idea TEXT,
  text TEXT NOT NULL DEFAULT '',
  image_asset_id INTEGER,
  gen_job_id INTEGER REFERENCES jobs(id),
  status TEXT NOT NULL DEFAULT 'idea',
  scheduled_for TEXT,
  platform_label TEXT,
  approved_by_user_id INTEGER REFERENCES users(id),
  approved_at TEXT,
  posted_at TEXT,
  posted_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (day_id, year)
);
)SQL";

// A day with a fixed date has month and day and no note, such as 2 and 21 for "ekushey". A day
// whose date moves or is open has a month, no day and a note to show for it, such as 3, none and
// "Mar ◆ (moon-dependent)" for "eidfitr".
struct SeedDay {
  const char* key;
  const char* name;
  std::optional<int64_t> month;
  std::optional<int64_t> day;
  const char* date_note;  // nullptr: none
  const char* idea_seed;
};

// clang-format off
const SeedDay kDays[] = {
    {"ekushey", "Ekushey — Mother Language Day", 2, 21, nullptr,
     "Heritage post: the language that dresses our identity. Brand story, no selling."},
    {"valentine", "Valentine's Day", 2, 14, nullptr,
     "Couple/family matching sets — gift angle, soft palette creative."},
    {"eidfitr", "Eid-ul-Fitr", 3, std::nullopt, "Mar ◆ (moon-dependent)",
     "THE season launch: hero Panjabi drop, countdown series, COD reminder."},
    {"independence", "Independence Day", 3, 26, nullptr,
     "Green/red accent capsule story — pride post + limited offer."},
    {"boishakh", "Pohela Boishakh — Bangla New Year", 4, 14, nullptr,
     "White/red festive classics; Boishakh morning showroom post."},
    {"mothers", "Mother's Day", 5, std::nullopt, "May ◆",
     "Gift guide: saree/kurta for mothers, family-matching frame."},
    {"eidadha", "Eid-ul-Adha", 5, std::nullopt, "May–Jun ◆ (moon-dependent)",
     "Second Eid drop: deeper tones, family sets, kurbani-week delivery note."},
    {"puja", "Durga Puja", 9, std::nullopt, "Sep–Oct ◆",
     "Festive greetings + puja-week collection post; inclusive, warm."},
    {"victory", "Victory Day", 12, 16, nullptr,
     "Green pride post; winter collection tie-in."},
    {"christmas", "Christmas", 12, 25, nullptr,
     "Gifting post — note: Christmas mix in Plan Production is 100% Men for the gifting surge."},
    {"newyear", "New Year", 12, 31, nullptr,
     "Year-in-review reel + winter sale opener."},
    {"winter", "Winter Collection Launch", 11, std::nullopt, "Nov",
     "Shawl + layering drop; pairs with the Winter season timeline."},
};
// clang-format on

// The twelve built-in special days, each added when no day has its key.
void every_start_rows(db::Connection& db) {
  // The keys are read once, before the loop, so a start with every day present runs one query and
  // no insert.
  const std::vector<std::string> present = db.query_rows(
      "SELECT key FROM social_days", [](const db::Statement& st) { return st.get_text(0); });
  for (const SeedDay& day : kDays) {
    // Only the key is compared, by its text. A day already stored keeps its name, date and idea
    // seed even when kDays has other words for it, and renaming a key here would add a second day
    // beside the old one.
    if (std::find(present.begin(), present.end(), day.key) != present.end()) continue;
    // OR IGNORE covers a key that another connection adds after the read above: the UNIQUE key
    // then skips the row instead of failing the start.
    db::Statement insert = db.cached(
        "INSERT OR IGNORE INTO social_days (key, name, month, day, date_note, idea_seed, custom) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0)");
    insert.bind_all(day.key, day.name, day.month, day.day);
    // Parameter 5 is bound on both branches, so a day without a note does not depend on what the
    // reused statement held for the day before it.
    if (day.date_note) {
      insert.bind(5, day.date_note);
    } else {
      insert.bind(5, db::null);
    }
    insert.bind(6, day.idea_seed);
    insert.run();
  }
}

}  // namespace

db::AreaSchema area_schema() {
  return {.every_start_tables = kSocialCalendarTables, .every_start_rows = every_start_rows};
}

}  // namespace loomaris::social
