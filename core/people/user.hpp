// The people of a workspace: the User record, its JSON form, the ten roles and
// the readers every other area loads users through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::people {

struct User {
  int64_t id = 0;
  std::string username;
  std::string role;
  std::string password_hash;  // never leaves the core
  bool must_change = false;
  bool disabled = false;
  bool is_ceo = false;
  std::string created_at;
};

// The canonical role names, in the order messages list them.
const std::vector<std::string>& role_names();
// "CEO, Project Manager, ..., Viewer".
std::string role_list_text();

// Lenient reader: trims white space, any letter case, "pm" for Project Manager.
std::optional<std::string> parse_role(std::string_view text);

// The user's JSON object, never the password hash; write_user streams the same bytes.
void write_user(json::StreamWriter& out, const User& user);
Json user_to_json(const User& user);

std::optional<User> get_user(db::Connection& db, int64_t id);
// Exact match (letter case matters); the caller trims.
std::optional<User> get_user_by_username(db::Connection& db, std::string_view username);
std::vector<User> list_users(db::Connection& db);
int64_t count_ceo_accounts(db::Connection& db);

}  // namespace loomaris::people
