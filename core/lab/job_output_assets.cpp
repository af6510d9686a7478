/*
 * Decides whether a job's output may be used, records it as an asset, and checks that an asset is
 * a picture. The functions do not call one another in a chain: a caller takes the path that
 * require_job_output returns and hands it to register_job_output_asset, which does no checks of
 * the job itself. The asset row is keyed in practice by job id and exact path.
 */
#include "lab/job_output_assets.hpp"

#include "ai/job_outputs.hpp"
#include "base/core_error.hpp"
#include "json/stored_json.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

// The text after the last slash or backslash; the whole path without one.
std::string file_name_of(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

// Import takes the other constructor so that its message is worded as is; the remaining uses get
// the ordinary validation error.
CoreError output_refusal(OutputUse use, std::string message) {
  return use == OutputUse::Import ? validation_refusal(std::move(message))
                                  : CoreError::validation(std::move(message));
}

// The words each use puts in its refusals.
struct UseWords {
  const char* not_done;  // after "job {} is {} — "
  const char* verb;      // "to link", "cannot be linked"
  const char* done_verb;
};

UseWords words_of(OutputUse use) {
  switch (use) {
    case OutputUse::Link:
      return {"only a done job's output can be linked", "link", "linked"};
    case OutputUse::Import:
      return {"only a done Studio design can be imported into the Lab", "import", "imported"};
    case OutputUse::Attach:
      // Attach leaves the switch and is answered by the return below, so every path out of the
      // function has a value.
      break;
  }
  return {"only a finished Studio design can be attached", "attach", "attached"};
}

bool has_picture_extension(std::string_view path) {
  const std::string name = text::ascii_lower(file_name_of(path));
  for (std::string_view ext : {".png", ".jpg", ".jpeg", ".webp"}) {
    // The name must be longer than the extension, so a file called just ".png" does not count as a
    // picture.
    if (name.size() > ext.size() && name.ends_with(ext)) return true;
  }
  return false;
}

}  // namespace

// The checks run from status to kind to output to folder, and the first that fails words the
// refusal. A running job is therefore refused for its status, even if it names no output yet.
std::string require_job_output(const ai::Job& job,
                               const std::optional<std::filesystem::path>& workspace_dir,
                               OutputUse use) {
  const std::string id = text::int_to_text(job.id);
  const UseWords words = words_of(use);
  if (job.status != ai::kJobDone) {
    throw output_refusal(use, "job " + id + " is " + job.status + " — " + words.not_done);
  }
  // Only a design job's output is a picture another record may show.
  if (use == OutputUse::Attach && job.kind != "design") {
    throw output_refusal(use, "job " + id + " is a " + job.kind + " job — " + words.not_done);
  }
  std::optional<std::string> output;
  // A result that is absent or not an object leaves `output` empty, and so ends in the same
  // refusal as an empty path.
  if (job.result && job.result->is_object()) output = json::get_string(*job.result, "output");
  if (!output || output->empty()) {
    throw output_refusal(use, "job " + id + " has no output file to " + words.verb);
  }
  // The engine names the file; only one of the folder it was told to write
  // into becomes an asset that the interface and the documents read.
  if (!workspace_dir || !ai::generation_file_of(*workspace_dir, *output)) {
    throw output_refusal(use, "job " + id +
                                  " names an output outside the workspace's generations folder "
                                  "— it cannot be " +
                                  words.done_verb);
  }
  return *output;
}

std::optional<int64_t> find_job_output_asset(db::Connection& db, int64_t job_id,
                                             std::string_view path) {
  return db.query_row(
      "SELECT id FROM assets WHERE job_id = ?1 AND path = ?2",
      [](const db::Statement& row) { return row.get_int64(0); }, job_id, std::string(path));
}

int64_t register_job_output_asset(db::Connection& db, int64_t job_id, const std::string& path,
                                  std::string_view kind, std::string_view owner_type,
                                  int64_t owner_id) {
  // Looking first makes a repeated call return the same id; the known row keeps its kind and
  // owner, whatever this call passes.
  if (std::optional<int64_t> known = find_job_output_asset(db, job_id, path)) return *known;
  db.execute(
      "INSERT INTO assets (kind, owner_type, owner_id, job_id, path, original_name) VALUES (?1, "
      "?2, ?3, ?4, ?5, ?6)",
      kind, owner_type, owner_id, job_id, path, file_name_of(path));
  // Must directly follow the insert, as another insert on this connection would change the id.
  return db.last_insert_rowid();
}

void require_image_asset(db::Connection& db, int64_t asset_id) {
  struct Stored {
    std::optional<std::string> mime;
    std::string path;
  };
  auto asset = db.query_row(
      "SELECT mime, path FROM assets WHERE id = ?1",
      [](const db::Statement& row) {
        return Stored{row.get_opt_text(0), row.get_text(1)};
      },
      asset_id);
  if (!asset) throw CoreError::not_found("asset", asset_id);
  // A stored media type decides alone: "application/pdf" is refused even when the path ends in
  // .png. The extension counts only when the type is null.
  const bool picture =
      asset->mime ? asset->mime->starts_with("image/") : has_picture_extension(asset->path);
  if (!picture) {
    throw CoreError::validation("asset " + text::int_to_text(asset_id) +
                                " is not an image — only a picture can be attached");
  }
}

}  // namespace loomaris::lab
