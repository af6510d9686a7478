#include "people/user.hpp"

#include "text/unicode.hpp"

namespace loomaris::people {

namespace {

const std::string kUserColumns =
    "id, username, role, password_hash, must_change, disabled, is_ceo, created_at";

User read_user_row(const db::Statement& row) {
  User user;
  user.id = row.get_int64(0);
  user.username = row.get_text(1);
  user.role = row.get_text(2);
  user.password_hash = row.get_text(3);
  user.must_change = row.get_int64(4) != 0;
  user.disabled = row.get_int64(5) != 0;
  user.is_ceo = row.get_int64(6) != 0;
  user.created_at = row.get_text(7);
  return user;
}

}  // namespace

const std::vector<std::string>& role_names() {
  static const std::vector<std::string> names = {
      "CEO",      "Project Manager",   "Designer",   "Pattern Master", "Merchandiser",
      "Marketer", "Warehouse Manager", "Accountant", "Showroom Staff", "Viewer"};
  return names;
}

std::string role_list_text() {
  std::string out;
  for (const auto& name : role_names()) {
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

std::optional<std::string> parse_role(std::string_view text) {
  std::string_view trimmed = text::trim_unicode_ws(text);
  if (text::ascii_iequals(trimmed, "pm")) return std::string("Project Manager");
  for (const auto& name : role_names()) {
    if (text::ascii_iequals(trimmed, name)) return name;
  }
  return std::nullopt;
}

void write_user(json::StreamWriter& out, const User& user) {
  out.begin_object();
  out.key("created_at").value(user.created_at);
  out.key("disabled").value(user.disabled);
  out.key("id").value(user.id);
  out.key("is_ceo").value(user.is_ceo);
  out.key("must_change").value(user.must_change);
  out.key("role").value(user.role);
  out.key("username").value(user.username);
  out.end_object();
}

Json user_to_json(const User& user) {
  return json::tree_of(user, write_user);
}

std::optional<User> get_user(db::Connection& db, int64_t id) {
  static const std::string sql = "SELECT " + kUserColumns + " FROM users WHERE id = ?1";
  return db.query_row(sql, read_user_row, id);
}

std::optional<User> get_user_by_username(db::Connection& db, std::string_view username) {
  static const std::string sql = "SELECT " + kUserColumns + " FROM users WHERE username = ?1";
  return db.query_row(sql, read_user_row, username);
}

std::vector<User> list_users(db::Connection& db) {
  static const std::string sql = "SELECT " + kUserColumns + " FROM users ORDER BY id";
  return db.query_rows(sql, read_user_row);
}

int64_t count_ceo_accounts(db::Connection& db) {
  return db.query_int64("SELECT count(*) FROM users WHERE is_ceo = 1");
}

}  // namespace loomaris::people
