/*
 * Builds numbered parameter marks with both ends included: 3 to 5 gives ?3, ?4, ?5.
 */
#include "db/placeholders.hpp"

#include "text/number_text.hpp"

namespace loomaris::db {

std::vector<std::string> sql_placeholders(int first, int last) {
  std::vector<std::string> out;
  for (int n = first; n <= last; ++n) out.push_back("?" + text::int_to_text(n));
  return out;
}

}  // namespace loomaris::db
