// A workspace for the Lab's AI paths: a season, done design jobs whose
// pictures lie in the generations folder (or wherever a case puts them), and
// the requests of the import, asset and AI edit routes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "ai/job_outputs.hpp"
#include "ai/jobs.hpp"
#include "support/replies.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris::testing {

struct AiPackBench {
  TestWorkspace ws;
  AiPackBench() { db().exec("INSERT INTO seasons (id, name) VALUES (1, 'Eid 2027')"); }
  db::Connection& db() { return ws.core().db; }
  std::filesystem::path generations() { return ai::generations_folder(ws.dir()); }

  // A design job with its prompt and garment, recorded with `status` and the
  // result {"status": …, "output": output}; the picture is not written.
  int64_t job(const std::string& prompt, const std::string& garment, const Json& output,
              const std::string& status = "done") {
    int64_t id = ai::enqueue_job(db(), "design", ai::kCoreDesign,
                                 Json{{"garment", garment}, {"prompt", prompt}});
    if (status != "queued") {
      ai::set_job_status(db(), id, status, Json{{"output", output}, {"status", status}});
    }
    return id;
  }
  // A done job whose picture is a file of the generations folder.
  int64_t done_job(const std::string& prompt = "white tee", const std::string& garment = "tshirt") {
    std::filesystem::create_directories(generations());
    auto file = generations() / ("design-" + std::to_string(count_jobs() + 1) + ".png");
    std::ofstream(file) << "png";
    return job(prompt, garment, file.string());
  }
  int64_t count_jobs() { return db().query_int64("SELECT count(*) FROM jobs"); }
  int64_t count(const std::string& table) {
    return db().query_int64("SELECT count(*) FROM " + table);
  }
  // A style of season 1 with its pack made by the creation route; answers the pack id.
  int64_t pack(const std::string& code = "TEE-1", const std::string& name = "Boxy Tee") {
    db().execute("INSERT INTO styles (season_id, code, name) VALUES (1, ?1, ?2)", code, name);
    ApiReply reply =
        ws.call("POST", "/api/v1/styles/" + std::to_string(db().last_insert_rowid()) + "/tech-pack",
                Json::object());
    return reply.body["id"].get<int64_t>();
  }
  // "{status}" or "{status} {message}" of a refusal.
  static std::string outcome(const ApiReply& reply) {
    if (reply.status < 300) return std::to_string(reply.status);
    return std::to_string(reply.status) + " " + error_message(reply);
  }
};

}  // namespace loomaris::testing
