#include "lab/job_output_assets.hpp"

#include <array>

#include "ai/job_outputs.hpp"
#include "base/core_error.hpp"
#include "json/stored_json.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::lab {

namespace {

CoreError output_refusal(OutputUse use, std::string message) {
  return use == OutputUse::Import ? validation_refusal(std::move(message))
                                  : CoreError::validation(std::move(message));
}

// The words each use puts into its refusals.
struct UseWords {
  const char* unfinished;  // after "job {} is {} — "
  const char* verb;        // "no output file to {}"
  const char* past;        // "it cannot be {}"
};

UseWords words_of(OutputUse use) {
  switch (use) {
    case OutputUse::Import:
      return {"only a done Studio design can be imported into the Lab", "import", "imported"};
    case OutputUse::Attach:
      return {"only a finished Studio design can be attached", "attach", "attached"};
    case OutputUse::Link:
      break;
  }
  return {"only a done job's output can be linked", "link", "linked"};
}

constexpr std::array<std::string_view, 4> kPictureExtensions = {".png", ".jpg", ".jpeg", ".webp"};

bool names_picture_file(std::string_view path) {
  const std::string name = text::ascii_lower(output_file_name(path));
  for (std::string_view ext : kPictureExtensions) {
    if (name.size() > ext.size() && name.ends_with(ext)) return true;
  }
  return false;
}

}  // namespace

std::string require_job_output(const ai::Job& job,
                               const std::optional<std::filesystem::path>& workspace_dir,
                               OutputUse use) {
  const std::string id = text::int_to_text(job.id);
  const UseWords words = words_of(use);
  if (job.status != ai::kJobDone) {
    throw output_refusal(use, "job " + id + " is " + job.status + " — " + words.unfinished);
  }
  // A copy job's result may name a file too; only a design is a picture.
  if (use == OutputUse::Attach && job.kind != "design") {
    throw output_refusal(use, "job " + id + " is a " + job.kind + " job — " + words.unfinished);
  }
  std::optional<std::string> output;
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
                                  words.past);
  }
  return *output;
}

std::optional<int64_t> find_job_output_asset(db::Connection& db, int64_t job_id,
                                             std::string_view path) {
  return db.query_row(
      "SELECT id FROM assets WHERE job_id = ?1 AND path = ?2",
      [](const db::Statement& row) { return row.get_int64(0); }, job_id, std::string(path));
}

std::string output_file_name(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

int64_t register_job_output(db::Connection& db, int64_t job_id, const std::string& path,
                            std::string_view kind, std::string_view owner_type, int64_t owner_id) {
  if (std::optional<int64_t> known = find_job_output_asset(db, job_id, path)) return *known;
  db.execute(
      "INSERT INTO assets (kind, owner_type, owner_id, job_id, path, original_name) VALUES (?1, "
      "?2, ?3, ?4, ?5, ?6)",
      std::string(kind), std::string(owner_type), owner_id, job_id, path, output_file_name(path));
  return db.last_insert_rowid();
}

AssetPicture read_asset_picture(db::Connection& db, int64_t asset_id) {
  struct Row {
    std::string path;
    std::optional<std::string> mime;
  };
  std::optional<Row> row = db.query_row(
      "SELECT path, mime FROM assets WHERE id = ?1",
      [](const db::Statement& st) {
        return Row{st.get_text(0), st.get_opt_text(1)};
      },
      asset_id);
  if (!row) return AssetPicture::Missing;
  const bool picture = row->mime ? text::ascii_lower(*row->mime).starts_with("image/")
                                 : names_picture_file(row->path);
  return picture ? AssetPicture::Picture : AssetPicture::NotPicture;
}

}  // namespace loomaris::lab
