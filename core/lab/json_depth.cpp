#include "lab/json_depth.hpp"

#include <vector>

#include "json/record_decoder.hpp"
#include "text/number_text.hpp"

namespace loomaris::lab {

bool nests_deeper_than(const Json& value, int limit) {
  if (!value.is_structured()) return false;
  if (limit < 1) return true;
  // One frame per open container on the path from the root: the depth is the
  // path's length, whatever the width of the tree.
  struct Frame {
    Json::const_iterator next;
    Json::const_iterator end;
  };
  std::vector<Frame> path;
  path.push_back({value.cbegin(), value.cend()});
  while (!path.empty()) {
    Frame& top = path.back();
    if (top.next == top.end) {
      path.pop_back();
      continue;
    }
    const Json& child = *top.next;
    ++top.next;
    if (!child.is_structured()) continue;
    if (static_cast<int>(path.size()) >= limit) return true;
    path.push_back({child.cbegin(), child.cend()});
  }
  return false;
}

void require_nesting_within(const Json& value, int limit) {
  if (nests_deeper_than(value, limit)) {
    json::fail_invalid_value(value,
                             "a value nested at most " + text::int_to_text(limit) + " levels deep");
  }
}

Json read_free_value(const Json& value) {
  require_nesting_within(value, kFreeValueDepth);
  return value;
}

}  // namespace loomaris::lab
