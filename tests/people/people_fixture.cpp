/*
 * Writes test users straight into a workspace's database and gives the tests short forms for
 * counting rows, parsing a body and printing an id. Hashing runs only for a user given a password,
 * which spares the other tests the cost of Argon2.
 */
#include "people_fixture.hpp"

#include "json/strict_reader.hpp"
#include "people/passwords.hpp"
#include "text/number_text.hpp"

namespace loomaris::testing {

int64_t add_user(TestWorkspace& ws, const NewUser& user) {
  std::string hash = user.password.empty() ? std::string("not-a-phc-string")
                                           : people::hash_password(user.password);
  ws.core().db.execute(
      "INSERT INTO users (username, role, password_hash, must_change, disabled, is_ceo) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      user.username, user.role, hash, user.must_change, user.disabled, user.is_ceo);
  // Read right after the insert, before another one on this connection changes it.
  return ws.core().db.last_insert_rowid();
}

int64_t count_rows(TestWorkspace& ws, const std::string& sql) {
  return ws.core().db.query_int64(sql);
}

Json body(const std::string& text) {
  return json::parse_strict(text);
}

std::string id(int64_t value) {
  return text::int_to_text(value);
}

}  // namespace loomaris::testing
