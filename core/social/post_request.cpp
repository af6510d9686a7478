/*
 * The checks run in a fixed order, so a request with several mistakes gets the refusal of the
 * first.
 */
#include "social/post_request.hpp"

#include "base/request_readers.hpp"
#include "people/modules.hpp"
#include "social/year_rule.hpp"

namespace loomaris::social {

PostRequest read_post_request(CoreState& core, std::string_view id_segment,
                              const std::optional<Json>& body) {
  const int64_t day_id = parse_path_id(id_segment);
  const Json& object = require_body_object(body);
  people::require_module_on(core, "social");
  // The result refers to the body, which must outlive it.
  return PostRequest{day_id, object, body_year(core.db, body)};
}

}  // namespace loomaris::social
