/*
 * Cuts a style or season down to the keys a view shows and turns optional values into JSON. A
 * missing id and an id without a row both give null.
 */
#include "rnd/record_refs.hpp"

#include "seasons/seasons.hpp"
#include "seasons/styles.hpp"

namespace loomaris::rnd {

Json style_ref(db::Connection& db, std::optional<int64_t> style_id) {
  if (!style_id) return nullptr;
  std::optional<seasons::Style> style = seasons::get_style(db, *style_id);
  if (!style) return nullptr;
  return Json{{"id", style->id}, {"code", style->code}, {"name", style->name}};
}

Json season_ref(db::Connection& db, std::optional<int64_t> season_id) {
  if (!season_id) return nullptr;
  std::optional<seasons::Season> season = seasons::get_season(db, *season_id);
  if (!season) return nullptr;
  return Json{{"id", season->id}, {"name", season->name}};
}

// Only an absent value becomes null; a stored 0 stays 0.
Json or_null(const std::optional<int64_t>& value) {
  return value ? Json(*value) : Json(nullptr);
}

// An empty text stays an empty text.
Json or_null(const std::optional<std::string>& value) {
  return value ? Json(*value) : Json(nullptr);
}

}  // namespace loomaris::rnd
