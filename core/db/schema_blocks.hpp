// The statement blocks that build the workspace database. Each block is one
// batch of SQL run with Connection::exec; when each runs is decided by
// run_schema (db/migrations.hpp).
#pragma once

namespace loomaris::db::schema {

// Once, on a database without schema_meta: the first-version tables, plain
// CREATE TABLE, ending with schema_version '1'.
extern const char* const kBaseScript;

// Inside the move from version '1' to '2': the versioned tech pack tables.
extern const char* const kVersion2TablesBlock;

// Every start, CREATE ... IF NOT EXISTS.
extern const char* const kSeasonIndexesBlock;
extern const char* const kTechPackIndexesBlock;
extern const char* const kReadinessFiguresBlock;
extern const char* const kCostingBlock;
extern const char* const kQuotationBlock;
extern const char* const kStaffRosterBlock;
extern const char* const kWorkspaceSessionBlock;
extern const char* const kDispatchBlock;
extern const char* const kProductionBlock;
extern const char* const kModuleSwitchesBlock;
extern const char* const kStockAndSalesBlock;
extern const char* const kMarketingTablesBlock;
extern const char* const kSocialCalendarTablesBlock;
extern const char* const kResearchBlock;

}  // namespace loomaris::db::schema
