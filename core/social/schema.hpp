// The social area's tables: the special days of the calendar, with the
// built-in ones every workspace starts with, and the posts.
#pragma once

#include "db/area_schema.hpp"

namespace loomaris::social {

// The social calendar tables and their seed rows, for the migration runner.
db::AreaSchema area_schema();

}  // namespace loomaris::social
