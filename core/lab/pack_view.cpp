#include "lab/pack_view.hpp"

#include <map>

#include "base/request_readers.hpp"
#include "db/without_waiting.hpp"
#include "flats/flat_sketch.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"
#include "lab/garment_class.hpp"
#include "lab/packs.hpp"
#include "lab/readiness.hpp"
#include "lab/row_json.hpp"
#include "lab/starter/seed.hpp"
#include "lab/version_content.hpp"
#include "lab/working_version.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"

namespace loomaris::lab {

namespace {

// The view's members as canonical text by name: the pack's own fields sit
// among the view's keys in byte order, so the members are gathered first and
// written in the map's (byte) order.
using Members = std::map<std::string, std::string>;

void put(Members& members, const std::string& name, std::string text) {
  if (!members.emplace(name, std::move(text)).second) {
    throw CoreError::json("pack view member " + name + " given twice");
  }
}

template <typename Write>
void add(Members& members, const std::string& name, Write&& write) {
  json::StreamWriter out;
  write(out);
  put(members, name, out.take());
}

// The view of a pack. It never waits for another program's write lock: its
// writes (the starter backfill, a working version made first) go in with it
// while the lock is free; while another program holds it, the pack is shown
// as it stands and a later view tops it up. Only a pack with no working
// version open for edits cannot be shown before one is made: that write
// waits its turn. Each attempt is one transaction, so the first working
// version it may make is kept only with the view that follows it.
ApiReply view_reply(CoreState& core, int64_t pack_id) {
  auto& db = core.db;
  auto backfilled_view = [&] {
    const PackToShow shown = backfill_and_read_pack(db, pack_id);
    json::StreamWriter out;
    write_tech_pack_view(out, db, shown.target, shown.content);
    return ok_text_reply(out.take());
  };
  auto view_as_it_stands = [&] {
    json::StreamWriter out;
    write_tech_pack_view(out, db, pack_id);
    return ok_text_reply(out.take());
  };
  if (auto reply = db::try_without_waiting(db, backfilled_view)) return std::move(*reply);
  if (auto reply = db::try_without_waiting(db, view_as_it_stands)) return std::move(*reply);
  db::Transaction tx(db);
  ApiReply reply = backfilled_view();
  tx.commit();
  return reply;
}

}  // namespace

void write_tech_pack_view(json::StreamWriter& out, db::Connection& db, int64_t pack_id,
                          const ViewExtras& extras) {
  const PackWithVersion target = load_pack_with_current_version(db, pack_id);
  write_tech_pack_view(out, db, target, load_version_content(db, target.version.id), extras);
}

void write_tech_pack_view(json::StreamWriter& out, db::Connection& db,
                          const PackWithVersion& target, const VersionContent& c,
                          const ViewExtras& extras) {
  const auto& [pack, version] = target;
  Members members = extras;
  {
    json::StreamWriter pack_out;
    tech_pack_to_json(pack_out, pack);
    const Json fields = json::parse_strict(pack_out.take());
    for (const auto& [name, value] : fields.items()) put(members, name, json::to_compact(value));
  }
  add(members, "style", [&](auto& o) {
    if (auto style = seasons::get_style(db, pack.style_id)) {
      seasons::write_style(o, *style);
    } else {
      o.null();
    }
  });
  add(members, "version", [&](auto& o) { tech_pack_version_to_json(o, version); });
  add(members, "colourways", [&](auto& o) { colourways_to_json(o, c.colourways); });
  add(members, "poms", [&](auto& o) { poms_to_json(o, c.poms); });
  add(members, "bom", [&](auto& o) { bom_lines_to_json(o, c.bom); });
  add(members, "construction", [&](auto& o) { construction_ops_to_json(o, c.construction); });
  add(members, "callouts", [&](auto& o) { callouts_to_json(o, c.callouts); });
  add(members, "artwork", [&](auto& o) { artwork_placements_to_json(o, c.artwork); });
  add(members, "details", [&](auto& o) { version_details_to_json(o, c.details); });
  add(members, "qc_checkpoints", [&](auto& o) { qc_checkpoints_to_json(o, c.qc_checkpoints); });
  add(members, "lab_tests", [&](auto& o) { lab_tests_to_json(o, c.lab_tests); });
  add(members, "approvals", [&](auto& o) { sign_offs_to_json(o, c.approvals); });
  add(members, "schedule", [&](auto& o) { sample_schedule_to_json(o, c.schedule); });
  add(members, "assets", [&](auto& o) { pack_assets_to_json(o, c.assets); });
  add(members, "validation", [&](auto& o) {
    serialize_validation_report(o, check_freeze_readiness(db, pack, version, c));
  });
  const std::string_view garment_class = garment_class_for_style(db, pack.style_id);
  add(members, "garment_class", [&](auto& o) { o.value(garment_class); });
  add(members, "flat_geometry", [&](auto& o) {
    o.value(flats::flat_sketch_to_json(flats::lookup_flat_sketch(garment_class)));
  });

  out.begin_object();
  for (const auto& [name, text] : members) out.key(name).raw(text);
  out.end_object();
}

std::string build_tech_pack_view(db::Connection& db, int64_t pack_id, const ViewExtras& extras) {
  json::StreamWriter out;
  write_tech_pack_view(out, db, pack_id, extras);
  return out.take();
}

ApiReply handle_get_tech_packs_by_id(CoreState& core, std::string_view id_segment) {
  return view_reply(core, parse_path_id(id_segment));
}

ApiReply handle_get_styles_tech_pack(CoreState& core, std::string_view id_segment) {
  int64_t style_id = parse_path_id(id_segment);
  auto pack = load_tech_pack_by_style(core.db, style_id);
  if (!pack) {
    throw CoreError::refusal(CoreErrorKind::NotFound,
                             "style " + text::int_to_text(style_id) + " has no tech pack");
  }
  return view_reply(core, pack->id);
}

}  // namespace loomaris::lab
