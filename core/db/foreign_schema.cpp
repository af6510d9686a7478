#include "db/foreign_schema.hpp"

#include <sqlite3.h>

#include "json/canonical_writer.hpp"

namespace loomaris::db {

namespace {

// The name as an SQL identifier: a name cannot be bound as a parameter, so
// it is quoted, every quote in it doubled.
std::string quoted_identifier(const std::string& name) {
  std::string out = "\"";
  for (char c : name) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

void distrust_schema(sqlite3* db) {
  int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  if (rc != SQLITE_OK) throw sqlite_error(db, rc);
}

std::vector<SchemaObject> foreign_schema_objects(Connection& db) {
  // The name read as bytes: a crafted name need not be valid UTF-8.
  Statement st = db.prepare(
      "SELECT type, CAST(name AS BLOB) FROM sqlite_master WHERE type IN ('trigger', 'view') "
      "ORDER BY type, name");
  std::vector<SchemaObject> out;
  while (st.step()) {
    SchemaObject object{st.get_text(0), ""};
    if (st.column_type(1) == ColumnType::Blob) {
      const Blob name = st.get_blob(1);
      object.name.assign(name.begin(), name.end());
    }
    out.push_back(std::move(object));
  }
  return out;
}

std::string describe_schema_objects(const std::vector<SchemaObject>& objects) {
  std::string out;
  for (const SchemaObject& object : objects) {
    if (!out.empty()) out += ", ";
    out += object.type;
    out += ' ';
    json::append_string_literal(out, object.name);
  }
  return out;
}

std::vector<SchemaObject> drop_foreign_schema_objects(Connection& db) {
  std::vector<SchemaObject> found = foreign_schema_objects(db);
  if (found.empty()) return found;
  Transaction tx(db);
  // Read again under the write lock: another program may have dropped some.
  found = foreign_schema_objects(db);
  for (const SchemaObject& object : found) {
    // A view's own triggers went with it: IF EXISTS.
    db.exec(
        (object.type == "trigger" ? "DROP TRIGGER IF EXISTS main." : "DROP VIEW IF EXISTS main.") +
        quoted_identifier(object.name));
  }
  tx.commit();
  return found;
}

}  // namespace loomaris::db
