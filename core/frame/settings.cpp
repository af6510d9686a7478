/*
 * Keeps typed settings as text rows in app_settings. Reads go through stored_or_default, which
 * applies the row's default and its rule for failed reads, and the result is then turned into the
 * setting's type. Writes turn the value into text and pass it to store, which applies the row's
 * write rule. Nothing is cached, so each read queries the database.
 */
#include "frame/settings.hpp"

#include "base/core_error.hpp"
#include "text/number_text.hpp"

namespace loomaris::settings {

namespace {

const std::string kReadSql = "SELECT value FROM app_settings WHERE key = ?1";

// The stored text of a key, or its row's default when unset (or unreadable,
// where the row says so).
std::optional<std::string> stored_or_default(db::Connection& db, const SettingRow& row,
                                             std::string_view key) {
  std::optional<std::string> stored;
  try {
    stored = db.query_opt_text(kReadSql, key);
  } catch (const CoreError&) {
    // For a ReadsAsDefault row the error is dropped here, so a busy database looks the same as an
    // unset key.
    if (row.unreadable == Unreadable::Fails) throw;
  }
  if (stored) return stored;
  if (row.default_value) return std::string(*row.default_value);
  return std::nullopt;
}

void store(db::Connection& db, const SettingRow& row, std::string_view key,
           std::string_view value) {
  // The primary key refuses a second plain insert, so the first value stays and the caller gets
  // the error.
  if (row.write == WriteRule::Once) {
    db.execute("INSERT INTO app_settings (key, value) VALUES (?1, ?2)", key, value);
    return;
  }
  db.execute(
      "INSERT INTO app_settings (key, value) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      key, value);
}

bool flag_of(const std::optional<std::string>& value) {
  return value && *value == "1";
}

}  // namespace

std::string member_key(FlagFamily family, int64_t member) {
  const std::string_view pattern = family.row().key;
  // The handle's compile-time check guarantees the "{}". In "team.pay_visible.{}" it is at 17, so
  // the id follows the first 17 characters and nothing comes after it.
  const size_t hole = pattern.find("{}");
  return std::string(pattern.substr(0, hole)) + text::int_to_text(member) +
         std::string(pattern.substr(hole + 2));
}

bool read_flag(db::Connection& db, FlagSetting setting) {
  return flag_of(stored_or_default(db, setting.row(), setting.row().key));
}

bool read_flag(db::Connection& db, FlagFamily family, int64_t member) {
  return flag_of(stored_or_default(db, family.row(), member_key(family, member)));
}

void write_flag(db::Connection& db, FlagSetting setting, bool on) {
  store(db, setting.row(), setting.row().key, on ? "1" : "0");
}

void write_flag(db::Connection& db, FlagFamily family, int64_t member, bool on) {
  store(db, family.row(), member_key(family, member), on ? "1" : "0");
}

bool read_marker(db::Connection& db, MarkerSetting setting) {
  // Even a stored "0" counts as set. A default on a marker's row would make it read as set always.
  return stored_or_default(db, setting.row(), setting.row().key).has_value();
}

void write_marker(db::Connection& db, MarkerSetting setting) {
  store(db, setting.row(), setting.row().key, "1");
}

std::optional<std::string> read_text(db::Connection& db, TextSetting setting) {
  return stored_or_default(db, setting.row(), setting.row().key);
}

void write_text(db::Connection& db, TextSetting setting, std::string_view value) {
  store(db, setting.row(), setting.row().key, value);
}

int64_t read_integer(db::Connection& db, IntegerSetting setting) {
  const SettingRow& row = setting.row();
  // Parsed up front because stored text that is no number needs it too: "abc" under
  // update.last_attempt_at gives 0.
  const int64_t fallback = text::parse_i64(row.default_value.value_or("")).value_or(0);
  std::optional<std::string> value = stored_or_default(db, row, row.key);
  return text::parse_i64(value.value_or("")).value_or(fallback);
}

void write_integer(db::Connection& db, IntegerSetting setting, int64_t value) {
  store(db, setting.row(), setting.row().key, text::int_to_text(value));
}

void erase_text(db::Connection& db, TextSetting setting) {
  // Without the table the DELETE itself would fail. Erasing a WriteRule::Once key lets a later
  // write insert it anew.
  if (!db.table_exists("app_settings")) return;
  db.execute("DELETE FROM app_settings WHERE key = ?1", setting.row().key);
}

}  // namespace loomaris::settings
