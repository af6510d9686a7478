// Code a database file brings with it. The program's own schema is ordinary
// tables and their indexes only: it makes no trigger, no view and no virtual
// table. One found in a file came from elsewhere (a crafted backup, an edit
// with another tool) and would run inside the program, on its writes, with
// its rights: a staging refuses the file, a start removes them. SQLite builds
// each object from its row's SQL text whatever the row's type says, so what
// is allowed is read from what SQLite parsed, never from that spelling.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "db/sqlite.hpp"

namespace loomaris::db {

// SQLite's settings for a database file of unknown origin, on a connection
// just opened (db::Connection::open, the write-turn probe): its schema may
// call no function with side effects and no virtual table that is not
// harmless (trusted_schema off), and no statement may write the file's pages
// or schema by hand (SQLITE_DBCONFIG_DEFENSIVE). Throws CoreError::sql when
// the library refuses either.
void distrust_schema(sqlite3* db);

// Attaches the database file at `path` to the connection (distrusted, as
// Connection::open leaves it) as schema `schema` (the program's own name for
// it), read-only: nothing done on the connection can write that file. Throws
// CoreError::sql when SQLite cannot open it (not a database, say) and
// CoreError::internal when it would not be read-only.
void attach_read_only(Connection& db, const std::filesystem::path& path, const char* schema);

// A schema object the program never makes, its name as stored (any bytes).
struct SchemaObject {
  std::string type;  // the row's type, in lower case: "trigger", "view", "table", ...
  std::string name;
};

// Every row of the schema `schema` ("main", or the name a file is attached
// under; never text from outside) that is neither an ordinary table nor one
// of an ordinary table's indexes, as SQLite parsed them (PRAGMA table_list and
// index_list), by type, then name. So a trigger or a view is found in any
// spelling of its row's type, and so is a virtual table and its shadow
// tables; a table the program does not make is not code, and is not listed.
std::vector<SchemaObject> foreign_schema_objects(Connection& db, const char* schema = "main");

// `trigger "redirect", view "v"`: each name a JSON string (the canonical
// writer's), so a name can never break the line it is written on.
std::string describe_schema_objects(const std::vector<SchemaObject>& objects);

// Removes every object foreign_schema_objects finds in the main schema in one
// write transaction and answers what was removed. A row SQLite's own DROP
// leaves behind (DROP TRIGGER deletes only a row typed exactly 'trigger') is
// deleted as well, so nothing of it comes back at the next open. It reads
// first: a file without any writes nothing, so it never waits for another
// program's write lock; one with some waits its turn as a write does and
// throws CoreError::busy past the wait.
std::vector<SchemaObject> drop_foreign_schema_objects(Connection& db);

}  // namespace loomaris::db
