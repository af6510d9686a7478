// One area's part of the workspace database, as the migration runner
// (db/migrations.hpp) takes it. Each area describes its own tables in its
// schema file; the router layer lists them in area order, so this layer
// knows no area's table. Every part is optional.
#pragma once

#include "db/sqlite.hpp"

namespace loomaris::db {

struct AreaSchema {
  // Once, on a new database, after schema_meta is made at version '1': the
  // area's first-version tables, plain CREATE TABLE, in their first shape.
  const char* first_version = nullptr;
  // The move from '1' to '2', inside its one transaction: first every area's
  // tables (CREATE TABLE IF NOT EXISTS), then every area's step (the columns
  // and rows the move adds), each in list order.
  const char* version2_tables = nullptr;
  void (*version2_step)(Connection& db) = nullptr;
  // Every start, after the version check, area by area in list order: first
  // the tables and indexes (CREATE ... IF NOT EXISTS), then the step (columns
  // added where missing, seed rows). A second run changes nothing.
  const char* every_start_tables = nullptr;
  void (*every_start)(Connection& db) = nullptr;
};

}  // namespace loomaris::db
