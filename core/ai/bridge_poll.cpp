#include "ai/bridge_poll.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

#include "ai/bridge_image.hpp"
#include "ai/bridge_jobs.hpp"
#include "ai/design_settings.hpp"
#include "ai/job_outputs.hpp"
#include "db/db_clock.hpp"
#include "imaging/png_decoder.hpp"
#include "json/stored_json.hpp"
#include "service/service_error.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::ai {

namespace fs = std::filesystem;

namespace {

constexpr const char* kNoConnection = "This build has no licence-service connection.";
constexpr const char* kBusy = "A generation is already running on this PC.";
constexpr const char* kNoWorkspace =
    "This PC's Loomaris workspace is not ready to save designs yet, so this design could not be "
    "generated.";
constexpr const char* kRunFailed = "Generation on your PC failed.";
constexpr const char* kPictureMissing =
    "Generation finished on your PC but the image could not be found to send back.";
constexpr const char* kPictureUnreadable =
    "Generation finished on your PC but the image could not be read to send back. It is saved in "
    "your desktop Studio.";

constexpr int64_t kDefaultSeed = 27;
constexpr int64_t kDefaultSteps = 15;
constexpr double kDefaultGuidance = 7.5;
constexpr int64_t kDefaultWidth = 768;
constexpr int64_t kDefaultHeight = 512;

// One poll at a time: the lock is let go for the service, and two polls in
// flight would both see the PC idle and both claim.
std::mutex& poll_mutex() {
  static std::mutex mutex;
  return mutex;
}

Json poll_reply(bool claimed, size_t completed) {
  return Json{{"claimed", claimed}, {"completed", completed}};
}

BridgeOutcome error_outcome(std::string text) {
  return BridgeOutcome{BridgeOutcome::Kind::Error, std::move(text)};
}

// A finished web job whose outcome the service has not accepted yet.
struct PendingReport {
  Json web_job_id;
  BridgeOutcome outcome;
  // A done job: its picture, read and encoded with the lock let go.
  std::optional<fs::path> picture;
};

// The picture of a done job: the file its payload named for the engine, when
// that lies directly inside this workspace's generations folder (or that of
// the folder the workspace had before a restore or a move).
std::optional<fs::path> picture_of(const CoreState& core, const Job& job) {
  if (!core.workspace_dir) return std::nullopt;
  std::optional<std::string> path = json::get_string(job.payload, "output_path");
  if (!path) return std::nullopt;
  return generation_file_of(*core.workspace_dir, *path);
}

// Under the lock: what each open row has to report; a row whose local job was
// cancelled is closed without a report.
std::vector<PendingReport> pending_reports(CoreState& core, const std::vector<BridgeJob>& rows) {
  std::vector<PendingReport> reports;
  for (const BridgeJob& row : rows) {
    Json web_job_id = web_job_id_of(row);
    if (row.state == kBridgeErrorPending) {
      reports.push_back({std::move(web_job_id), error_outcome(row.error.value_or(kRunFailed)), {}});
      continue;
    }
    if (!row.local_job_id) continue;
    std::optional<Job> job;
    try {
      job = get_job(core.db, *row.local_job_id);
    } catch (const CoreError&) {
      continue;  // reported by a later poll
    }
    if (!job) continue;
    if (job->status == kJobCancelled) {
      try {
        mark_bridge_job_cancelled(core.db, web_job_id);
      } catch (const CoreError&) {
      }
    } else if (job->status == kJobFailed) {
      reports.push_back(
          {std::move(web_job_id), error_outcome(bridge_error_message(job->result)), {}});
    } else if (job->status == kJobDone) {
      std::optional<fs::path> picture = picture_of(core, *job);
      reports.push_back({std::move(web_job_id), error_outcome(picture ? "" : kPictureMissing),
                         std::move(picture)});
    }
  }
  return reports;
}

// The whole file, when it is a regular file (not a link) of at most `limit` bytes.
std::optional<std::string> read_picture_file(const fs::path& file, size_t limit) {
  int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 &&
      static_cast<uint64_t>(info.st_size) <= limit) {
    std::string data;
    char buffer[65536];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && data.size() <= limit) {
      data.append(buffer, static_cast<size_t>(n));
    }
    if (n == 0 && data.size() <= limit) bytes = std::move(data);
  }
  ::close(fd);
  return bytes;
}

// Without the lock: a done job's picture as its outcome.
BridgeOutcome picture_outcome(const fs::path& file) {
  std::optional<std::string> png = read_picture_file(file, imaging::kPngDecodeLimitBytes);
  if (!png) return error_outcome(kPictureUnreadable);
  BridgeImage image = encode_bridge_image(*png);
  if (!image.ok) return error_outcome(std::move(image.text));
  return BridgeOutcome{BridgeOutcome::Kind::Result, std::move(image.text)};
}

// The canvas of the settings' "canvas" text ("1024x640"), both sides whole
// decimal numbers; none otherwise.
std::optional<std::pair<int64_t, int64_t>> canvas_of(const Json& settings) {
  std::optional<std::string> text = json::get_string(settings, "canvas");
  if (!text) return std::nullopt;
  auto sides = parse_canvas_size(*text);
  if (!sides) return std::nullopt;
  std::optional<int64_t> width = text::parse_i64(sides->first);
  std::optional<int64_t> height = text::parse_i64(sides->second);
  if (!width || !height) return std::nullopt;
  return std::make_pair(*width, *height);
}

bool refused(Json settings) {
  return check_design_settings(settings).has_value();
}

// The gsm as the prompt writes it; none for a blank text or another kind of value.
std::optional<std::string> gsm_text(const Json& gsm) {
  std::string text;
  if (gsm.is_number_unsigned()) {
    text = text::uint_to_text(gsm.get<uint64_t>());
  } else if (gsm.is_number_integer()) {
    text = text::int_to_text(gsm.get<int64_t>());
  } else if (gsm.is_number_float()) {
    text = text::double_to_json_text(gsm.get<double>());
  } else if (gsm.is_string()) {
    text = std::string(text::trim_unicode_ws(gsm.get_ref<const std::string&>()));
    if (text.empty()) return std::nullopt;
  } else {
    return std::nullopt;
  }
  if (text::ascii_lower(text).find("gsm") != std::string::npos) return text;
  return text + " GSM";
}

// The database's time; empty when it cannot be read.
std::string database_now(CoreState& core) {
  try {
    return db::db_now_iso8601(core.db);
  } catch (const CoreError&) {
    return {};
  }
}

// Under the lock: a claimed web job queued as a local design job, and its row.
// The local job id, or the message of why it could not start.
struct QueuedClaim {
  std::optional<int64_t> local_job_id;
  std::string failure;
};

QueuedClaim queue_claim(CoreState& core, const BridgeClaim& claim, std::string_view garment) {
  if (!core.workspace_dir) return {std::nullopt, kNoWorkspace};
  try {
    fs::path file = generations_folder(*core.workspace_dir) /
                    bridge_output_file_name(claim.id, database_now(core));
    Json payload = bridge_design_payload(claim, garment, file.string());
    // The folder is made for the engine, and a picture already there is never
    // written over.
    settle_output_path(payload, *core.workspace_dir, false);
    int64_t id = enqueue_job(core.db, "design", kCoreDesign, payload);
    try {
      upsert_bridge_job(core.db, claim.id, id, kBridgeRunning, std::nullopt);
    } catch (const CoreError&) {
      // The job runs; its outcome is not reported without its row.
    }
    return {id, {}};
  } catch (const CoreError& e) {
    return {std::nullopt, "Generation on your PC could not start (" + e.display() + ")."};
  }
}

}  // namespace

bool any_local_generation_active(const std::vector<Job>& jobs) {
  for (const Job& job : jobs) {
    if (job.status == kJobQueued || job.status == kJobRunning) return true;
  }
  return false;
}

int64_t setting_u64_or(const Json& settings, std::string_view key, int64_t fallback) {
  return json::get_i64(settings, key).value_or(fallback);
}

std::string compose_bridge_prompt(const BridgeClaim& claim) {
  std::vector<std::string> parts;
  if (claim.fabric) parts.push_back(*claim.fabric);
  if (claim.gsm) {
    if (std::optional<std::string> gsm = gsm_text(*claim.gsm)) parts.push_back(*gsm);
  }
  if (claim.composition) parts.push_back(*claim.composition);
  std::string prompt(text::trim_unicode_ws(claim.prompt));
  if (claim.instruction) prompt += ", " + *claim.instruction;
  for (size_t i = 0; i < parts.size(); ++i) {
    prompt += i == 0 ? " | fabric: " : ", ";
    prompt += parts[i];
  }
  return prompt;
}

std::string bridge_error_message(const std::optional<Json>& result) {
  std::string code;
  std::optional<std::string> detail;
  if (result && result->is_object()) {
    auto error = result->find("error");
    if (error != result->end() && error->is_object()) {
      code = json::get_string(*error, "code").value_or("");
      if (std::optional<std::string> message = json::get_string(*error, "message")) {
        std::string_view trimmed = text::trim_unicode_ws(*message);
        if (!trimmed.empty()) detail = std::string(trimmed);
      }
    }
  }
  std::string base = "Generation on your PC failed";
  if (code == "invalid_request") {
    base = "This brief could not be generated as written";
  } else if (code == "insufficient_ram") {
    base = "Your PC did not have enough free memory to generate this design";
  } else if (code == "engine_unavailable" || code == "silhouette_unavailable") {
    base = "The Varodi Vezi on your PC is not ready to generate yet";
  }
  return detail ? base + ": " + *detail : base + ".";
}

std::string bridge_output_file_name(const Json& web_job_id, std::string_view db_now) {
  std::string safe;
  for (char c : bridge_key(web_job_id)) {
    bool keep =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    if (keep && safe.size() < 40) safe += c;
  }
  std::string stamp;
  for (char c : db_now) {
    if (c != '-' && c != ':' && c != 'T' && c != 'Z') stamp += c;
  }
  return "design-web-" + safe + "-" + stamp + ".png";
}

Json bridge_design_payload(const BridgeClaim& claim, std::string_view garment,
                           const std::string& output_path) {
  const Json settings = claim.settings.value_or(Json::object());
  int64_t seed = setting_u64_or(settings, "seed", kDefaultSeed);
  int64_t steps = setting_u64_or(settings, "steps", kDefaultSteps);
  double guidance = kDefaultGuidance;
  if (auto g = settings.find("guidance"); g != settings.end() && g->is_number()) {
    guidance = g->get<double>();
  }
  auto [width, height] =
      canvas_of(settings).value_or(std::make_pair(kDefaultWidth, kDefaultHeight));
  // The engine gets only what the job route would accept.
  if (refused({{"seed", seed}})) seed = kDefaultSeed;
  if (refused({{"steps", steps}})) steps = kDefaultSteps;
  if (refused({{"guidance", guidance}})) guidance = kDefaultGuidance;
  if (refused({{"width", width}, {"height", height}})) {
    width = kDefaultWidth;
    height = kDefaultHeight;
  }
  auto optional_text = [](const std::optional<std::string>& v) { return v ? Json(*v) : Json(); };
  return Json{{"bridge_job_id", claim.id},
              {"cn_scale", 1.0},
              {"garment", garment},
              {"guidance", guidance},
              {"height", height},
              {"instruction", optional_text(claim.instruction)},
              {"negative", "checks, labels"},
              {"output_path", output_path},
              {"pack_name", optional_text(claim.pack_name)},
              {"prompt", compose_bridge_prompt(claim)},
              {"seed", seed},
              {"source", claim.kind == "ai_edit" ? "Web AI edit" : "Web Studio"},
              {"steps", steps},
              {"width", width}};
}

void report_bridge_error(SharedCore& shared, const BridgeLink& link, const Json& web_job_id,
                         const std::string& message) {
  try {
    shared.with_lock([&](CoreState& core) {
      upsert_bridge_job(core.db, web_job_id, std::nullopt, kBridgeErrorPending, message);
    });
  } catch (const CoreError&) {
  }
  if (complete_bridge_job(link, web_job_id, error_outcome(message))) return;
  try {
    shared.with_lock([&](CoreState& core) { mark_bridge_job_completed(core.db, web_job_id); });
  } catch (const CoreError&) {
  }
}

ApiReply handle_post_bridge_poll(SharedCore& shared) {
  std::lock_guard one_poll(poll_mutex());

  // Under the lock: the link, the open rows and what they have to report.
  std::optional<ApiReply> early;
  BridgeLink link;
  std::vector<PendingReport> reports;
  shared.with_lock([&](CoreState& core) {
    std::optional<BridgeLink> found = bridge_link(core);
    if (!found) {
      Json reply = poll_reply(false, 0);
      reply["note"] = kNoConnection;
      early = ok_reply(std::move(reply));
      return;
    }
    link = std::move(*found);
    std::vector<BridgeJob> rows;
    try {
      rows = ensure_bridge_table(core.db);
    } catch (const CoreError& e) {
      Json reply = poll_reply(false, 0);
      reply["error"] = "bridge bookkeeping unavailable: " + e.display();
      early = ok_reply(std::move(reply));
      return;
    }
    reports = pending_reports(core, rows);
  });
  if (early) return std::move(*early);

  // Without it: the pictures and the reports.
  std::vector<Json> accepted;
  std::optional<std::string> last_report_error;
  for (PendingReport& report : reports) {
    if (report.picture) report.outcome = picture_outcome(*report.picture);
    if (std::optional<service::ServiceError> refused =
            complete_bridge_job(link, report.web_job_id, report.outcome)) {
      last_report_error = service::fmt_service_error(*refused);
    } else {
      accepted.push_back(report.web_job_id);
    }
  }

  // Under the lock: what the service accepted, and whether the PC is idle.
  const size_t completed = accepted.size();
  bool busy = shared.with_write_transaction([&](CoreState& core) {
    for (const Json& web_job_id : accepted) {
      try {
        mark_bridge_job_completed(core.db, web_job_id);
      } catch (const CoreError&) {
      }
    }
    try {
      return any_local_generation_active(list_jobs(core.db));
    } catch (const CoreError&) {
      return true;
    }
  });
  if (busy) {
    Json reply = poll_reply(false, completed);
    reply["note"] = kBusy;
    return ok_reply(std::move(reply));
  }

  service::ServiceResult<std::optional<BridgeClaim>> claimed = claim_bridge_job(link);
  if (const auto* failure = std::get_if<service::ServiceError>(&claimed)) {
    Json reply = poll_reply(false, completed);
    reply["error"] = service::fmt_service_error(*failure);
    return ok_reply(std::move(reply));
  }
  const std::optional<BridgeClaim>& claim = std::get<std::optional<BridgeClaim>>(claimed);
  if (!claim) {
    Json reply = poll_reply(false, completed);
    if (last_report_error) reply["error"] = *last_report_error;
    return ok_reply(std::move(reply));
  }

  std::string garment(claim->garment && is_known_garment(*claim->garment)
                          ? std::string_view(*claim->garment)
                          : classify_garment(claim->prompt));
  QueuedClaim queued = shared.with_write_transaction(
      [&](CoreState& core) { return queue_claim(core, *claim, garment); });
  Json reply = poll_reply(true, completed);
  reply["bridge_job_id"] = claim->id;
  if (!queued.local_job_id) {
    report_bridge_error(shared, link, claim->id, queued.failure);
    reply["error"] = queued.failure;
    return ok_reply(std::move(reply));
  }
  reply["local_job_id"] = *queued.local_job_id;
  reply["garment"] = garment;
  return ok_reply(std::move(reply));
}

}  // namespace loomaris::ai
