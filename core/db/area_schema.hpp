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
  // added where missing). A second run changes nothing, and on a schema that
  // is whole nothing of them writes.
  const char* every_start_tables = nullptr;
  void (*every_start)(Connection& db) = nullptr;
  // Every start, once the schema is whole: the rows the area keeps (seed
  // rows, a repair of rows an older release left). It reads first and writes
  // only what it finds missing or wrong. Another program may hold the write
  // lock meanwhile: such a step never waits for it, and a write it meets
  // fails busy, undoes the step's writes and leaves them for a later start.
  void (*every_start_rows)(Connection& db) = nullptr;
  // The tables the area makes when first used rather than at a start
  // (CREATE TABLE IF NOT EXISTS). A restore's rebuilt database makes them
  // where the backup holds them, so that their rows cross too.
  void (*made_when_used)(Connection& db) = nullptr;
};

}  // namespace loomaris::db
