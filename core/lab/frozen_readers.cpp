/*
 * Turns the section lists of a snapshot into typed records. Each record's field list comes from
 * its row table through db::decoder, so a change to that table changes what is read here. The
 * read_frozen functions share one template that checks the snapshot's shape and the list's depth
 * before a descriptor sees a row, while the deserialize functions hand their value straight to the
 * descriptor.
 */
#include "lab/frozen_readers.hpp"

#include <string_view>

#include "lab/json_depth.hpp"
#include "lab/section_tables.hpp"

namespace loomaris::lab {

namespace {

template <typename R>
std::vector<R> read_snapshot_list(const Json& snapshot, std::string_view member,
                                  const json::RecordDescriptor<R>& d) {
  if (!snapshot.is_object()) json::fail_invalid_type(snapshot, "a map");
  auto list = snapshot.find(member);
  if (list == snapshot.end()) json::fail_missing_field(member);
  // Depth is measured before reading, since copying a nested value recurses once per level and a
  // snapshot built in code has no bound of its own. The list itself is level one, so [{"a": []}]
  // nests three.
  require_nesting_within(*list, json::kMaxDepth);
  return d.read_list(*list);
}

}  // namespace

const json::RecordDescriptor<Pom>& pom_descriptor() {
  return db::decoder<PomRowTable>();
}

const json::RecordDescriptor<BomLine>& bom_line_descriptor() {
  return db::decoder<BomLineRowTable>();
}

const json::RecordDescriptor<Callout>& callout_descriptor() {
  return db::decoder<CalloutRowTable>();
}

const json::RecordDescriptor<ArtworkPlacement>& artwork_placement_descriptor() {
  return db::decoder<ArtworkRowTable>();
}

Pom deserialize_pom(const Json& value) {
  return pom_descriptor().read(value);
}

BomLine deserialize_bom_line(const Json& value) {
  return bom_line_descriptor().read(value);
}

std::vector<Pom> deserialize_poms(const Json& list) {
  return pom_descriptor().read_list(list);
}

std::vector<BomLine> deserialize_bom_lines(const Json& list) {
  return bom_line_descriptor().read_list(list);
}

std::vector<Pom> read_frozen_poms(const Json& snapshot) {
  return read_snapshot_list(snapshot, "poms", pom_descriptor());
}

std::vector<BomLine> read_frozen_bom(const Json& snapshot) {
  return read_snapshot_list(snapshot, "bom", bom_line_descriptor());
}

std::vector<Callout> read_frozen_callouts(const Json& snapshot) {
  return read_snapshot_list(snapshot, "callouts", callout_descriptor());
}

std::vector<ArtworkPlacement> read_frozen_artwork(const Json& snapshot) {
  return read_snapshot_list(snapshot, "artwork", artwork_placement_descriptor());
}

}  // namespace loomaris::lab
