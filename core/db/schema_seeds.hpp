// The marketing and social calendar blocks of every start: their tables and
// the rows every workspace starts with.
#pragma once

#include "db/sqlite.hpp"

namespace loomaris::db {

// The marketing tables, the five seeded channels (insert-or-ignore by key) and,
// once per workspace, the four message templates.
void migrate_marketing(Connection& db);
// The social calendar tables and the twelve built-in special days
// (insert-or-ignore by key).
void migrate_social_days(Connection& db);

}  // namespace loomaris::db
