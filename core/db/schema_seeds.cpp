/*
 * Runs the marketing and social calendar table blocks and then fills in built-in rows from the
 * constant arrays below. Channels and days go in with INSERT OR IGNORE, so a repeated call leaves
 * existing rows alone. Message templates are plain inserts, so a row in app_settings records that
 * they went in and stops a second round. That table must exist by the time migrate_marketing looks
 * for the flag.
 */
#include "db/schema_seeds.hpp"

#include <cstdint>
#include <optional>

#include "db/schema_blocks.hpp"

namespace loomaris::db {

namespace {

struct SeedChannel {
  // Identifies the row across starts. A changed key adds a second row beside the old one, while a
  // changed name or limit does not reach a workspace that already has the key.
  const char* key;
  const char* name;
  std::optional<int64_t> char_limit;
  int64_t sort_order;
};

struct SeedTemplate {
  const char* name;
  const char* text;
};

struct SeedDay {
  const char* key;
  const char* name;
  // A day without a fixed date keeps its month alone: eidfitr is stored as month 3 and day NULL,
  // and date_note carries the wording.
  std::optional<int64_t> month;
  std::optional<int64_t> day;
  const char* date_note;  // nullptr: none
  const char* idea_seed;
};

// clang-format off
const SeedChannel kChannels[] = {
    {"fb", "Facebook Ad / Post", std::nullopt, 1},
    {"ig", "Instagram Caption", std::nullopt, 2},
    {"sms", "SMS — 160 characters", 160, 3},
    {"daraz", "Daraz Description", std::nullopt, 4},
    {"poster", "Showroom Poster Headline", std::nullopt, 5},
};
// The words in braces are stored as they stand; nothing here fills them in. A template added to
// this list reaches only workspaces that have no flag row yet.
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

constexpr const char* kTemplatesSeededKey = "marketing.templates_seeded";

}  // namespace

void migrate_marketing(Connection& db) {
  db.exec(schema::kMarketingTablesBlock);
  for (const SeedChannel& channel : kChannels) {
    // The arguments are bound in order, so they must follow ?1 to ?4. Outside a caller's
    // transaction each insert commits by itself, and a run cut short is completed by the next. A
    // channel the user deleted comes back here, unlike a template.
    db.execute(
        "INSERT OR IGNORE INTO marketing_channels (key, name, seeded, char_limit, sort_order) "
        "VALUES (?1, ?2, 1, ?3, ?4)",
        channel.key, channel.name, channel.char_limit, channel.sort_order);
  }
  // The flag row, whatever its value, means the templates were seeded once:
  // templates the user deleted or renamed are never put back.
  Statement seeded = db.cached("SELECT value FROM app_settings WHERE key = ?1");
  seeded.bind(1, kTemplatesSeededKey);
  bool already = seeded.step();
  seeded.reset();
  if (already) return;
  // The templates and their flag go in together, so a failure between them
  // cannot leave templates that the next start would seed a second time.
  Transaction tx(db);
  for (const SeedTemplate& tmpl : kTemplates) {
    db.execute("INSERT INTO message_templates (name, text) VALUES (?1, ?2)", tmpl.name, tmpl.text);
  }
  db.execute(
      "INSERT INTO app_settings (key, value) VALUES (?1, '1') "
      "ON CONFLICT(key) DO UPDATE SET value = '1'",
      kTemplatesSeededKey);
  tx.commit();
}

void migrate_social_days(Connection& db) {
  db.exec(schema::kSocialCalendarTablesBlock);
  for (const SeedDay& day : kDays) {
    Statement insert = db.cached(
        "INSERT OR IGNORE INTO social_days (key, name, month, day, date_note, idea_seed, custom) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0)");
    insert.bind_all(day.key, day.name, day.month, day.day);
    // bind_all has filled ?1 to ?4. The note needs a choice of its own, because binding a null
    // const char* would build a string_view from a null pointer.
    if (day.date_note) {
      insert.bind(5, day.date_note);
    } else {
      insert.bind(5, null);
    }
    insert.bind(6, day.idea_seed);
    // At the end of the loop body the borrowed statement is reset and its bindings cleared, so the
    // next day reuses it from the cache.
    insert.run();
  }
}

}  // namespace loomaris::db
