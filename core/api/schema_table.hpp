// The schema table: every area's part of the workspace database, gathered in
// area order (each area after the areas it uses), as the route table gathers
// their routes. The migration runner in db/ walks it and knows no table.
#pragma once

#include <span>

#include "db/area_schema.hpp"

namespace loomaris::api {

std::span<const db::AreaSchema> schema_areas();

}  // namespace loomaris::api
