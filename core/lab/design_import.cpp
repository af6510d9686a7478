/*
 * Brings a finished design job into the lab as a style with a tech pack and the job's picture as
 * cover. A job that is already some pack's design job is answered at once with that pack.
 * Otherwise the season, category and chart are checked, the style is found by code or inserted,
 * and its pack is either reused or created from the request, the chart and the fabric facts read
 * out of the job's prompt. Each of the three ways ends in the same reply, told apart by two flags
 * and the status.
 */
#include "lab/design_import.hpp"

#include <cmath>

#include "base/core_error.hpp"
#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "json/stream_writer.hpp"
#include "lab/chart_poms.hpp"
#include "lab/pack_assets.hpp"
#include "lab/pack_create.hpp"
#include "lab/pack_view.hpp"
#include "lab/packs.hpp"
#include "people/guards.hpp"
#include "seasons/categories.hpp"
#include "seasons/seasons.hpp"
#include "seasons/size_charts.hpp"
#include "seasons/styles.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// Searched for byte by byte, so case and spacing count: "| Fabric:" is not found. The AI edit adds
// its fabric in this form.
constexpr std::string_view kFabricMarker = "| fabric:";

// Absent, not a text, or a payload that is no object: all read as empty.
std::string payload_text(const ai::Job& job, std::string_view key) {
  if (!job.payload.is_object()) return {};
  return json::get_string(job.payload, key).value_or(std::string());
}

// Every occurrence of "gsm" taken out of an already lower-cased text.
std::string without_gsm(std::string lower) {
  for (size_t at = lower.find("gsm"); at != std::string::npos; at = lower.find("gsm", at)) {
    lower.erase(at, 3);
  }
  return lower;
}

// Expects lower-cased text: "180 gsm" loses the unit, is trimmed and reads as 180. An infinite or
// NaN result counts as none.
std::optional<double> gsm_of(const std::string& lower) {
  std::optional<double> value = text::parse_double(text::trim_unicode_ws(without_gsm(lower)));
  if (value && !std::isfinite(*value)) return std::nullopt;
  return value;
}

ApiReply lab_import_reply(db::Connection& db, int64_t pack_id, int64_t style_id,
                          bool already_imported, bool reused_pack, uint16_t status) {
  std::optional<seasons::Style> style = seasons::get_style(db, style_id);
  const std::string view = build_tech_pack_view(db, pack_id);
  json::StreamWriter out;
  out.begin_object();
  out.key("already_imported").value(already_imported);
  out.key("reused_pack").value(reused_pack);
  out.key("style");
  if (style) {
    seasons::write_style(out, *style);
  } else {
    out.null();
  }
  // The view is JSON text already, so it goes in raw; as a value it would become one quoted
  // string.
  out.key("tech_pack").raw(view);
  out.end_object();
  return ApiReply{status, Json(), out.take()};
}

AssetLinkInput cover_of(int64_t job_id) {
  AssetLinkInput input;
  input.job_id = job_id;
  input.role = "cover_render";
  return input;
}

// The style of the season with exactly that code, else a new one.
int64_t find_or_insert_style(db::Connection& db, int64_t season_id, const std::string& code,
                             const Json& body, const ai::Job& job,
                             std::optional<int64_t> category_id) {
  // Only this season's styles are searched, so the same code in another season does not match. A
  // style found keeps its name and category, whatever the body says.
  for (const seasons::Style& style : seasons::list_styles_by_season(db, season_id)) {
    if (style.code == code) return style.id;
  }
  seasons::NewStyle style;
  style.season_id = season_id;
  style.code = code;
  style.name = non_blank_string(json::get_string(body, "style_name")).value_or(prompt_subject(job));
  style.category_id = category_id;
  return seasons::insert_style(db, style);
}

// The style's pack keeps its design job, or takes this one; an unlocked pack
// gets the picture as its cover unless its working version shows it already.
ApiReply reuse_pack(CoreState& core, const TechPack& pack, int64_t style_id, int64_t job_id) {
  // Done for a locked pack too; the lock holds back only the cover below.
  if (!pack.design_job_id) set_pack_design_job(core.db, pack.id, job_id);
  if (!pack.locked) {
    bool shown = false;
    try {
      // A pack that kept an earlier design job is not recognised as imported when this job comes
      // again, so this check is what prevents a second cover link.
      shown =
          assets_reference_job(job_id, json::parse_text(build_tech_pack_view(core.db, pack.id)));
    } catch (const CoreError&) {
      // A view that fails is no reason to leave the picture unlinked.
    }
    if (!shown) attach_tech_pack_asset(core.db, core.workspace_dir, pack.id, cover_of(job_id));
  }
  if (!load_tech_pack(core.db, pack.id)) throw CoreError::not_found("tech pack", pack.id);
  return lab_import_reply(core.db, pack.id, style_id, false, true, 200);
}

}  // namespace

// Lets a blank text fall through to the caller's default like a missing one; other texts pass
// untrimmed.
std::optional<std::string> non_blank_string(const std::optional<std::string>& text) {
  if (!text || text::is_blank(*text)) return std::nullopt;
  return text;
}

std::string prompt_subject(const ai::Job& job) {
  const std::string prompt = payload_text(job, "prompt");
  // The words before the first bar, or the whole prompt without one: "Linen shirt | fabric: linen,
  // 180 gsm" gives "Linen shirt".
  std::string subject(text::trim_unicode_ws(std::string_view(prompt).substr(0, prompt.find('|'))));
  if (subject.empty()) return "Studio design " + text::int_to_text(job.id);
  return subject;
}

// Sorts the comma-separated parts after the marker by what they contain, first match deciding.
// "Shirt | fabric: Jersey, 180 gsm, 95% cotton 5% elastane" gives fabric "Jersey", weight 180 and
// composition "95% cotton 5% elastane". Without the marker every fact stays none.
PromptFabric parse_prompt_fabric(std::string_view prompt) {
  PromptFabric facts;
  size_t start = prompt.find(kFabricMarker);
  if (start == std::string_view::npos) return facts;
  std::string_view tail = prompt.substr(start + kFabricMarker.size());
  // A second marker ends the section, so only the first fabric is read.
  tail = tail.substr(0, tail.find(kFabricMarker));
  while (true) {
    const size_t comma = tail.find(',');
    const std::string part(text::trim_unicode_ws(tail.substr(0, comma)));
    if (!part.empty()) {
      const std::string lower = text::ascii_lower(part);
      if (lower.find("gsm") != std::string::npos) {
        facts.gsm = gsm_of(lower);
      } else if (part.find('%') != std::string::npos) {
        // A part with a percent sign is the composition wherever it stands, and a later one
        // replaces an earlier one.
        facts.composition = part;
      } else if (lower.find("cotton") != std::string::npos && facts.composition) {
        facts.composition = part;
      } else if (!facts.fabric) {
        facts.fabric = part;
      } else if (!facts.composition) {
        facts.composition = part;
      }
    }
    // Must leave before the line below: with no comma left, npos + 1 wraps to 0, nothing would be
    // removed and the loop would not end.
    if (comma == std::string_view::npos) break;
    tail.remove_prefix(comma + 1);
  }
  return facts;
}

bool assets_reference_job(int64_t job_id, const Json& view) {
  if (!view.is_object()) return false;
  auto assets = view.find("assets");
  if (assets == view.end() || !assets->is_array()) return false;
  for (const Json& asset : *assets) {
    // An asset without a job id gives none, which equals no number.
    if (asset.is_object() && json::get_i64(asset, "job_id") == job_id) return true;
  }
  return false;
}

ApiReply handle_post_lab_import(CoreState& core, const std::optional<Json>& body) {
  people::check_tech_pack_edit(core.db, body);
  const Json& object = require_body_object(body);
  const int64_t job_id = require_int_field(object, "job_id");
  std::optional<ai::Job> job = ai::get_job(core.db, job_id);
  if (!job) throw CoreError::not_found("job", job_id);
  // Stands ahead of all writes, so a job whose output is refused creates neither style nor pack.
  require_job_output(*job, core.workspace_dir, OutputUse::Import);

  // Answered before the season is read, so repeating such an import needs nothing but the job id.
  if (std::optional<TechPack> imported = load_tech_pack_by_design_job(core.db, job_id)) {
    return lab_import_reply(core.db, imported->id, imported->style_id, true, false, 200);
  }

  const int64_t season_id = require_int_field(object, "season_id");
  if (!seasons::get_season(core.db, season_id)) throw CoreError::not_found("season", season_id);
  const std::optional<int64_t> category_id = json::get_i64(object, "category_id");
  if (category_id && !seasons::get_category(core.db, *category_id)) {
    throw CoreError::not_found("category", *category_id);
  }
  const std::optional<int64_t> chart_id = json::get_i64(object, "chart_id");
  std::optional<seasons::SizeChart> chart;
  if (chart_id) {
    chart = seasons::get_size_chart(core.db, *chart_id);
    // Run for its validation errors, with the result dropped: a chart with a nameless row is
    // refused before a style is inserted.
    decode_pom_inputs(*chart);  // a check only
  }

  // The default code depends on the job alone: job 42 gives "DSN-42", so the same job in the same
  // season finds its style again.
  const std::string code = non_blank_string(json::get_string(object, "style_code"))
                               .value_or("DSN-" + text::int_to_text(job_id));
  const int64_t style_id =
      find_or_insert_style(core.db, season_id, code, object, *job, category_id);
  if (std::optional<TechPack> pack = load_tech_pack_by_style(core.db, style_id)) {
    return reuse_pack(core, *pack, style_id, job_id);
  }

  NewTechPackInput input;
  input.source = json::get_string(object, "source").value_or("ai");
  if (!is_pack_source(input.source)) {
    throw validation_refusal("source must be one of ai, human, uploaded, got " +
                             text::quote_value(input.source));
  }
  // Sizes come from the body first, then from the chart; with neither the pack starts without
  // sizes.
  input.size_set =
      read_size_set(object).value_or(chart ? chart->sizes : std::vector<std::string>{});
  input.base_size = json::get_string(object, "base_size");
  input.chart_id = chart_id;
  input.design_job_id = job_id;
  // The pack is stocked once, for the class and fabric the design was made with.
  const std::string prompt = payload_text(*job, "prompt");
  const PromptFabric fabric = parse_prompt_fabric(prompt);
  // The garment class and the whole prompt go in as one text, the parsed fabric facts beside it.
  input.starter = StarterFacts{payload_text(*job, "garment") + " " + prompt, fabric.fabric,
                               fabric.gsm, fabric.composition};
  const int64_t pack_id = create_tech_pack(core.db, style_id, input);
  // The cover needs the new pack's id, so it can only be linked after the pack is created.
  attach_tech_pack_asset(core.db, core.workspace_dir, pack_id, cover_of(job_id));
  if (!load_tech_pack(core.db, pack_id)) {
    throw CoreError::internal("tech pack vanished after import");
  }
  return lab_import_reply(core.db, pack_id, style_id, false, false, 201);
}

}  // namespace loomaris::lab
