// How deep the values that the tech pack readers accept may nest. The strict
// reader refuses text nested deeper than json::kMaxDepth, but a value built in
// code carries no such bound, and copying or writing a value recurses once per
// level. So a reader that keeps a free JSON value, or is handed a whole
// document, measures its depth first, without recursion.
#pragma once

#include "base/json_value.hpp"
#include "json/strict_reader.hpp"

namespace loomaris::lab {

// The deepest a free value (the production ratio of the details) may nest: it
// sits two levels down in the snapshot document (the document, its details),
// and the sealed document must stay within what the strict reader reads back.
inline constexpr int kFreeValueDepth = json::kMaxDepth - 2;

// Whether `value` holds containers nested more than `limit` deep: a scalar
// nests 0 levels, [] and {} one, [[1]] two. Stops at the first container past
// the limit.
bool nests_deeper_than(const Json& value, int limit);

// Throws DecodeError "invalid value: {value}, expected a value nested at most
// {limit} levels deep" when `value` nests deeper than `limit`.
void require_nesting_within(const Json& value, int limit);

// A free JSON value as the records hold it: a copy, refused as above when it
// nests deeper than kFreeValueDepth.
Json read_free_value(const Json& value);

}  // namespace loomaris::lab
