// Code a database file brings with it. The program's own schema is tables
// and indexes only: it makes no trigger and no view. One found in a file
// came from elsewhere (a crafted backup, an edit with another tool) and would
// run inside the program, on its writes, with its rights: a staging refuses
// the file, a start removes them.
#pragma once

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

// A trigger or a view of the main schema, its name as stored (any bytes).
struct SchemaObject {
  std::string type;  // "trigger" or "view"
  std::string name;
};

// Every trigger and view the database holds, by type, then name.
std::vector<SchemaObject> foreign_schema_objects(Connection& db);

// `trigger "redirect", view "v"`: each name a JSON string (the canonical
// writer's), so a name can never break the line it is written on.
std::string describe_schema_objects(const std::vector<SchemaObject>& objects);

// Drops every trigger and view in one write transaction and answers what was
// dropped. It reads first: a file without any writes nothing, so it never
// waits for another program's write lock; one with some waits its turn as a
// write does and throws CoreError::busy past the wait.
std::vector<SchemaObject> drop_foreign_schema_objects(Connection& db);

}  // namespace loomaris::db
