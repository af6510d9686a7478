#include "db/foreign_schema.hpp"

#include <sqlite3.h>

#include <system_error>

#include "json/canonical_writer.hpp"

namespace loomaris::db {

namespace {

// A row of sqlite_master that is neither an ordinary table nor an index of
// one, as SQLite parsed the schema.
struct ForeignRow {
  SchemaObject object;
  int64_t rowid = 0;
  bool has_pages = false;  // a b-tree of its own (a shadow table, an index)
};

// SQLite takes a row's type in any case (a row typed 'TRIGGER' is a
// trigger), and refuses a file whose row's type names another kind than its
// SQL makes: so a row is allowed only when its type, in lower case, is the
// kind SQLite parsed under that name. A trigger may share a table's name.
std::vector<ForeignRow> foreign_rows(Connection& db, const char* schema) {
  // `schema` is the program's own name for it, never text from outside: a
  // schema name cannot be bound where a table is named.
  Statement st = db.prepare(
      std::string("SELECT coalesce(lower(m.type), ''), CAST(m.name AS BLOB), m.rowid, "
                  "coalesce(m.rootpage, 0) <> 0 FROM ") +
      quoted_identifier(schema) +
      ".sqlite_master AS m WHERE NOT ("
      "(coalesce(lower(m.type), '') = 'table' AND EXISTS (SELECT 1 FROM pragma_table_list AS t "
      "WHERE t.schema = ?1 AND t.type = 'table' AND t.name = m.name COLLATE NOCASE)) OR "
      "(coalesce(lower(m.type), '') = 'index' AND EXISTS (SELECT 1 FROM pragma_table_list AS t, "
      "pragma_index_list(t.name, ?1) AS i WHERE t.schema = ?1 AND t.type = 'table' AND "
      "i.name = m.name COLLATE NOCASE))) ORDER BY 1, 2");
  st.bind(1, schema);
  std::vector<ForeignRow> out;
  while (st.step()) {
    ForeignRow row;
    row.object.type = st.get_text(0);
    // The name read as bytes: a crafted name need not be valid UTF-8.
    if (st.column_type(1) == ColumnType::Blob) {
      const Blob name = st.get_blob(1);
      row.object.name.assign(name.begin(), name.end());
    }
    row.rowid = st.get_int64(2);
    row.has_pages = st.get_int64(3) != 0;
    out.push_back(std::move(row));
  }
  return out;
}

// The statement that drops an object of the kind, up to its name.
const char* drop_statement(const std::string& type) {
  if (type == "trigger") return "DROP TRIGGER IF EXISTS main.";
  if (type == "view") return "DROP VIEW IF EXISTS main.";
  if (type == "table") return "DROP TABLE IF EXISTS main.";
  if (type == "index") return "DROP INDEX IF EXISTS main.";
  return nullptr;
}

// While it lives, the connection may write sqlite_master itself; then the
// schema is read again from the file, and the connection is defensive again.
class WritableSchema {
 public:
  explicit WritableSchema(Connection& db) : db_(db) {
    set_defensive(0);
    db_.exec("PRAGMA writable_schema = ON");
  }
  ~WritableSchema() {
    try {
      db_.exec("PRAGMA writable_schema = RESET");
    } catch (const CoreError&) {
    }
    try {
      set_defensive(1);
    } catch (const CoreError&) {
    }
  }
  WritableSchema(const WritableSchema&) = delete;
  WritableSchema& operator=(const WritableSchema&) = delete;

 private:
  void set_defensive(int on) {
    const int rc = sqlite3_db_config(db_.raw(), SQLITE_DBCONFIG_DEFENSIVE, on, nullptr);
    if (rc != SQLITE_OK) throw sqlite_error(db_.raw(), rc);
  }
  Connection& db_;
};

// Deletes the rows a DROP left: DROP TRIGGER deletes only a row typed
// exactly 'trigger', so one typed 'TRIGGER' would be read back at the next
// open. Only rows that own no pages are deleted this way (a trigger or a
// view owns none, whatever its row says), so no page is left unaccounted.
void delete_left_rows(Connection& db) {
  std::vector<int64_t> rows;
  for (const ForeignRow& row : foreign_rows(db, "main")) {
    const bool pageless = row.object.type == "trigger" || row.object.type == "view";
    if (pageless || !row.has_pages) rows.push_back(row.rowid);
  }
  if (rows.empty()) return;
  WritableSchema writable(db);
  for (int64_t rowid : rows) db.execute("DELETE FROM main.sqlite_master WHERE rowid = ?1", rowid);
}

}  // namespace

void distrust_schema(sqlite3* db) {
  int rc = sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  if (rc != SQLITE_OK) throw sqlite_error(db, rc);
}

void attach_read_only(Connection& db, const std::filesystem::path& path, const char* schema) {
  // A file: URI opens it read-only; every byte of the path outside the
  // unreserved set is escaped, so no name can add a parameter of its own.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  if (ec) absolute = path;
  for (unsigned char c : absolute.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 0xF];
    }
  }
  uri += "?mode=ro";
  Statement attach = db.prepare(std::string("ATTACH DATABASE ?1 AS ") + quoted_identifier(schema));
  attach.bind(1, uri);
  attach.run();
  if (sqlite3_db_readonly(db.raw(), schema) != 1) {
    throw CoreError::internal("the database attached as " + std::string(schema) +
                              " is not read-only");
  }
}

std::vector<SchemaObject> foreign_schema_objects(Connection& db, const char* schema) {
  std::vector<SchemaObject> out;
  for (const ForeignRow& row : foreign_rows(db, schema)) out.push_back(row.object);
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
    const char* drop = drop_statement(object.type);
    if (!drop) continue;
    try {
      // A view's own triggers went with it, a virtual table's shadow tables
      // with it: IF EXISTS.
      db.exec(drop + quoted_identifier(object.name));
    } catch (const CoreError& e) {
      // What SQLite cannot drop (a virtual table of a module this build
      // lacks, an index of a shadow table) goes with its row below or with
      // its table.
      if (e.kind() == CoreErrorKind::Busy) throw;
    }
  }
  delete_left_rows(db);
  // What is gone now is what was removed.
  std::vector<SchemaObject> left = foreign_schema_objects(db);
  std::vector<SchemaObject> removed;
  for (SchemaObject& object : found) {
    bool stays = false;
    for (const SchemaObject& l : left) {
      if (l.type == object.type && l.name == object.name) stays = true;
    }
    if (!stays) removed.push_back(std::move(object));
  }
  tx.commit();
  return removed;
}

}  // namespace loomaris::db
