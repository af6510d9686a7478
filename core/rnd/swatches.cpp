/*
 * Lists swatch assets and says where each one belongs. The handler collects the asset ids and
 * passes each to describe_swatch, which tries three contexts in a fixed order: a colourway that
 * uses the asset, the style that owns it, then the library. Each description takes several small
 * queries, so the cost of the list grows with the number of swatches.
 */
#include "rnd/swatches.hpp"

#include "json/stream_writer.hpp"
#include "seasons/styles.hpp"

namespace loomaris::rnd {

std::optional<Json> load_asset_summary(db::Connection& db, int64_t asset_id) {
  return db.query_row(
      "SELECT id, kind, path, original_name FROM assets WHERE id = ?1",
      [](const db::Statement& row) {
        // A missing name becomes an explicit null, so the key is present either way and
        // describe_swatch can index it.
        std::optional<std::string> name = row.get_opt_text(3);
        return Json{{"id", row.get_int64(0)},
                    {"kind", row.get_text(1)},
                    {"path", row.get_text(2)},
                    {"original_name", name ? Json(*name) : Json(nullptr)}};
      },
      asset_id);
}

std::optional<ColourwayUse> find_colourway_use(db::Connection& db, int64_t asset_id) {
  return db.query_row(
      "SELECT cw.name, s.id, s.code, s.name FROM tech_pack_colourways cw JOIN tech_pack_versions "
      "v ON v.id = cw.version_id JOIN tech_packs tp ON tp.id = v.tech_pack_id JOIN styles s ON "
      "s.id = tp.style_id WHERE cw.swatch_asset_id = ?1 ORDER BY cw.id LIMIT 1",
      [](const db::Statement& row) {
        return ColourwayUse{row.get_text(0), row.get_int64(1), row.get_text(2), row.get_text(3)};
      },
      asset_id);
}

std::optional<Json> describe_swatch(db::Connection& db, int64_t asset_id) {
  std::optional<Json> asset = load_asset_summary(db, asset_id);
  if (!asset) return std::nullopt;
  // Moves the asset out, so it may run only once per call; each use returns its result directly.
  auto described = [&](Json context, std::string label) {
    return Json{{"asset", std::move(*asset)}, {"context", std::move(context)}, {"label", label}};
  };
  // Use by a colourway outranks ownership: an asset owned by one style but used in another's
  // colourway is described by the latter.
  if (std::optional<ColourwayUse> use = find_colourway_use(db, asset_id)) {
    return described(
        Json{{"type", "colourway"},
             {"colourway_name", use->colourway_name},
             {"style",
              {{"id", use->style_id}, {"code", use->style_code}, {"name", use->style_name}}}},
        use->colourway_name + " — " + use->style_code + " " + use->style_name);
  }
  struct Owner {
    std::optional<std::string> type;
    std::optional<int64_t> id;
  };
  std::optional<Owner> owner = db.query_row(
      "SELECT owner_type, owner_id FROM assets WHERE id = ?1",
      [](const db::Statement& row) {
        return Owner{row.get_opt_text(0), row.get_opt_int64(1)};
      },
      asset_id);
  // An empty owner type compares unequal to "style", so assets without an owner fall through, as
  // do those whose owning style no longer exists.
  if (owner && owner->type == "style" && owner->id) {
    if (std::optional<seasons::Style> style = seasons::get_style(db, *owner->id)) {
      return described(
          Json{{"type", "style"}, {"id", style->id}, {"code", style->code}, {"name", style->name}},
          style->code + " " + style->name);
    }
  }
  const Json& name = (*asset)["original_name"];
  // The name is copied before the asset it refers into is moved away below.
  std::string label = name.is_string() ? name.get<std::string>() : "Swatch";
  return described(Json{{"type", "library"}}, std::move(label));
}

ApiReply handle_get_rnd_swatches(CoreState& core) {
  // UNION drops duplicates, so a swatch image that colourways also use appears once; the ordering
  // applies to the combined list.
  std::vector<int64_t> ids = core.db.query_rows(
      "SELECT id FROM assets WHERE kind = 'swatch_image' UNION SELECT a.id FROM assets a JOIN "
      "tech_pack_colourways cw ON cw.swatch_asset_id = a.id ORDER BY id",
      [](const db::Statement& row) { return row.get_int64(0); });
  json::StreamWriter out;
  out.begin_object();
  out.key("swatches").begin_array();
  for (int64_t id : ids) {
    // An id that no longer finds its asset is left out and does not fail the list.
    if (std::optional<Json> swatch = describe_swatch(core.db, id)) out.value(*swatch);
  }
  out.end_array();
  out.end_object();
  return ok_text_reply(out.take());
}

}  // namespace loomaris::rnd
