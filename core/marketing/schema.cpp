/*
 * Holds the SQL for the four marketing tables and the code that adds their starting rows.
 * area_schema hands both over together; the tables must exist before the row function runs, since
 * it reads and inserts right away. Both parts can be repeated on a workspace with data: tables and
 * channels are added only where absent, and a marker in the settings keeps the templates from
 * being added twice.
 */
#include "marketing/schema.hpp"

#include "frame/settings.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace loomaris::marketing {

namespace {

// IF NOT EXISTS leaves an existing table as it is, so a column added to this text alone does not
// reach a workspace that already has the table. Column names must match the field names in
// records.hpp, from which the SELECTs are built. The datetime defaults apply on insert only, so an
// UPDATE has to set updated_at itself. No reference cascades: where foreign keys are enforced, a
// channel's copies must be deleted before the channel.
const char* const kMarketingTables = R"SQL(
CREATE TABLE IF NOT EXISTS marketing_campaigns (
  id INTEGER PRIMARY KEY,
  season_id INTEGER NOT NULL REFERENCES seasons(id),
  style_id INTEGER NOT NULL REFERENCES styles(id),
  name TEXT NOT NULL,
  extra_info TEXT,
  checklist_json TEXT NOT NULL DEFAULT '[]',
  created_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
CREATE TABLE IF NOT EXISTS marketing_channels (
  id INTEGER PRIMARY KEY,
  key TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL,
  seeded INTEGER NOT NULL DEFAULT 0,
  char_limit INTEGER,
  sort_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS marketing_copies (
  id INTEGER PRIMARY KEY,
  campaign_id INTEGER NOT NULL REFERENCES marketing_campaigns(id),
  channel_id INTEGER NOT NULL REFERENCES marketing_channels(id),
  text TEXT NOT NULL DEFAULT '',
  image_asset_id INTEGER REFERENCES assets(id),
  facts_json TEXT,
  gen_job_id INTEGER REFERENCES jobs(id),
  status TEXT NOT NULL DEFAULT 'draft',
  approved_by_user_id INTEGER REFERENCES users(id),
  approved_at TEXT,
  posted_at TEXT,
  posted_by_user_id INTEGER REFERENCES users(id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (campaign_id, channel_id)
);
CREATE TABLE IF NOT EXISTS message_templates (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  text TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)SQL";

struct SeedChannel {
  // What the seeding compares with the stored rows: changing a key here adds a new channel and
  // leaves the old one in place.
  const char* key;
  const char* name;
  // No value means no limit is set; among the seeds only sms has one, 160.
  std::optional<int64_t> char_limit;
  int64_t sort_order;
};

struct SeedTemplate {
  const char* name;
  const char* text;
};

// clang-format off
const SeedChannel kChannels[] = {
    {"fb", "Facebook Ad / Post", std::nullopt, 1},
    {"ig", "Instagram Caption", std::nullopt, 2},
    {"sms", "SMS — 160 characters", 160, 3},
    {"daraz", "Daraz Description", std::nullopt, 4},
    {"poster", "Showroom Poster Headline", std::nullopt, 5},
};
// The render fills {style}, {price}, {brand} and {date}; {reason} and {count} pass through it
// unchanged. The taka sign is written in the text because the render supplies the price without
// one.
const SeedTemplate kTemplates[] = {
    {"Vendor follow-up — sampling",
     "Assalamu Alaikum, following up on {style} sample — expected by {date}. Please confirm today. — {brand}"},
    {"Customer — price reply",
     "Thank you for asking! {style} is ৳{price}, sizes S–XXL, cash on delivery available. Shall I confirm your order? — {brand}"},
    {"Customer — COD confirmation",
     "Your order for {style} (৳{price}) is confirmed. Our courier will call before delivery. — {brand}"},
    {"Vendor — QC fail notice",
     "{style} sample failed QC: {reason}. Please rework and resend by {date}. This is QC fail #{count} on our record. — {brand}"},
};
// clang-format on

// The five seeded channels, each added when no channel has its key, and,
// once per workspace, the four message templates.
void every_start_rows(db::Connection& db) {
  // Read once before the loop, which is enough because the seed keys all differ from one another.
  const std::vector<std::string> present = db.query_rows(
      "SELECT key FROM marketing_channels", [](const db::Statement& st) { return st.get_text(0); });
  for (const SeedChannel& channel : kChannels) {
    // An existing row is left alone, so a changed name or limit survives. A seeded channel whose
    // row is gone is added again on the next run, unlike a deleted template.
    if (std::find(present.begin(), present.end(), channel.key) != present.end()) continue;
    // OR IGNORE covers a key stored since the list was read: the UNIQUE conflict skips the row and
    // raises no error.
    db.execute(
        "INSERT OR IGNORE INTO marketing_channels (key, name, seeded, char_limit, sort_order) "
        "VALUES (?1, ?2, 1, ?3, ?4)",
        channel.key, channel.name, channel.char_limit, channel.sort_order);
  }
  // The flag row, whatever its value, means the templates were seeded once:
  // templates the user deleted or renamed are never put back.
  if (settings::read_marker(db, settings::kTemplatesSeeded)) return;
  // The templates and their flag go in together, so a failure between them
  // cannot leave templates that the next start would seed a second time.
  db::Transaction tx(db);
  for (const SeedTemplate& tmpl : kTemplates) {
    db.execute("INSERT INTO message_templates (name, text) VALUES (?1, ?2)", tmpl.name, tmpl.text);
  }
  settings::write_marker(db, settings::kTemplatesSeeded);
  tx.commit();
}

}  // namespace

// Touches no database itself; it only passes on the SQL text and the function to run.
db::AreaSchema area_schema() {
  return {.every_start_tables = kMarketingTables, .every_start_rows = every_start_rows};
}

}  // namespace loomaris::marketing
