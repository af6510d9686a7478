// Numbered SQL parameters for statements whose length depends on the data
// (an IN list of ids): the only SQL text built at run time, and it holds no
// request text.
#pragma once

#include <string>
#include <vector>

namespace loomaris::db {

// "?first" ... "?last"; empty when first > last.
std::vector<std::string> sql_placeholders(int first, int last);

}  // namespace loomaris::db
