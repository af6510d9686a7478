// The workspace's settings: every key the app_settings table holds, described
// once in one table (its type, what an unset key reads as, the area that
// writes it), and the typed reads and writes every area goes through. A key
// is named by a handle checked against the table when it is compiled, so a
// key that is not in the table, or read as another type, does not build.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"

namespace loomaris::settings {

enum class SettingType {
  // "1" is on; any other stored text, or none, is off. Written "1" or "0".
  Flag,
  // Set when a row is stored at all, whatever its text. Written "1".
  Marker,
  // The text as stored.
  Text,
  // A signed 64-bit decimal; a stored text that is not one reads as the default.
  Integer,
};

// How a write meets a stored value.
enum class WriteRule {
  Replace,  // insert, or replace the stored text
  Once,     // a plain insert: once stored the value never changes (a second is a conflict)
};

// What a read that fails (a value stored as a blob or as text that is not
// UTF-8, a busy or broken database) gives.
enum class Unreadable {
  Fails,           // the failure, as its CoreError
  ReadsAsDefault,  // the default, as if the key were unset
};

struct SettingRow {
  // The stored key; a family's key has "{}" where its member's id goes in decimal.
  std::string_view key;
  SettingType type;
  // What a read of an unset key gives, in its stored form; none: no value.
  std::optional<std::string_view> default_value;
  // The area that writes it; empty when no area does (set by hand, only read).
  std::string_view written_by;
  WriteRule write = WriteRule::Replace;
  Unreadable unreadable = Unreadable::Fails;
};

// Every key, once.
inline constexpr std::array<SettingRow, 9> kSettingTable = {{
    // Workspace sign-in is on: the CEO's switch.
    {"session.enabled", SettingType::Flag, "0", "people"},
    // A Project Manager may see pay: the CEO's grant, one key per user.
    {"team.pay_visible.{}", SettingType::Flag, "0", "people"},
    // This installation's identifier, made on first need (people/app_facts.hpp).
    {"machine_id", SettingType::Text, std::nullopt, "people", WriteRule::Once},
    // The message templates were seeded once; never seeded again.
    {"marketing.templates_seeded", SettingType::Marker, std::nullopt, "marketing"},
    // The update check: its last attempt (Unix seconds) and its last outcome.
    {"update.last_attempt_at", SettingType::Integer, "0", "workspace", WriteRule::Replace,
     Unreadable::ReadsAsDefault},
    {"update.available", SettingType::Text, std::nullopt, "workspace", WriteRule::Replace,
     Unreadable::ReadsAsDefault},
    {"update.current", SettingType::Text, std::nullopt, "workspace", WriteRule::Replace,
     Unreadable::ReadsAsDefault},
    {"update.last_ok_at", SettingType::Text, std::nullopt, "workspace", WriteRule::Replace,
     Unreadable::ReadsAsDefault},
    // The label's name on invoices and in message templates.
    {"brand_name", SettingType::Text, std::nullopt, "", WriteRule::Replace,
     Unreadable::ReadsAsDefault},
}};

// A key of the table, of type `Type`; a family's (`Family`) key has "{}".
template <SettingType Type, bool Family = false>
class Setting {
 public:
  consteval explicit Setting(std::string_view key) : row_(&find(key)) {}
  constexpr const SettingRow& row() const { return *row_; }

 private:
  // A key missing from the table, or of another type or shape, is no constant
  // expression: the handle does not build.
  static consteval const SettingRow& find(std::string_view key) {
    for (const SettingRow& row : kSettingTable) {
      if (row.key != key) continue;
      const bool family = row.key.find("{}") != std::string_view::npos;
      if (row.type != Type || family != Family) throw "the setting has another type or shape";
      return row;
    }
    throw "no such setting key";
  }

  const SettingRow* row_;
};

using FlagSetting = Setting<SettingType::Flag>;
using FlagFamily = Setting<SettingType::Flag, true>;
using MarkerSetting = Setting<SettingType::Marker>;
using TextSetting = Setting<SettingType::Text>;
using IntegerSetting = Setting<SettingType::Integer>;

inline constexpr FlagSetting kSignInEnabled{"session.enabled"};
inline constexpr FlagFamily kPayVisibleGrant{"team.pay_visible.{}"};
inline constexpr TextSetting kMachineId{"machine_id"};
inline constexpr MarkerSetting kTemplatesSeeded{"marketing.templates_seeded"};
inline constexpr IntegerSetting kUpdateLastAttemptAt{"update.last_attempt_at"};
inline constexpr TextSetting kUpdateAvailable{"update.available"};
inline constexpr TextSetting kUpdateCurrent{"update.current"};
inline constexpr TextSetting kUpdateLastOkAt{"update.last_ok_at"};
inline constexpr TextSetting kBrandName{"brand_name"};

// The stored key of a family's member: "team.pay_visible.7".
std::string member_key(FlagFamily family, int64_t member);

// Reads fail as their row says (Unreadable); writes fail with the database's error.
bool read_flag(db::Connection& db, FlagSetting setting);
bool read_flag(db::Connection& db, FlagFamily family, int64_t member);
void write_flag(db::Connection& db, FlagSetting setting, bool on);
void write_flag(db::Connection& db, FlagFamily family, int64_t member, bool on);

bool read_marker(db::Connection& db, MarkerSetting setting);
void write_marker(db::Connection& db, MarkerSetting setting);

std::optional<std::string> read_text(db::Connection& db, TextSetting setting);
void write_text(db::Connection& db, TextSetting setting, std::string_view value);

int64_t read_integer(db::Connection& db, IntegerSetting setting);
void write_integer(db::Connection& db, IntegerSetting setting, int64_t value);

// Deletes the key's row, for a copy of a workspace that must not carry it
// (a backup's database). A database without the settings table has none.
void erase_text(db::Connection& db, TextSetting setting);

}  // namespace loomaris::settings
