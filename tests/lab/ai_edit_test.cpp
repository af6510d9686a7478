// The AI edit of a pack: the prompt made from the design job or the style and
// the main fabric, the queued job's payload and its own output file, the
// revision, and the refusals.
#include <gtest/gtest.h>

#include "json/canonical_writer.hpp"
#include "lab/ai_pack_fixture.hpp"

namespace loomaris {
namespace {

using testing::AiPackBench;

// A bench with one pack of its own, whose edits go through the route. The base is built first, so
// season 1 is there when pack() adds the style.
struct EditBench : AiPackBench {
  int64_t pack_id = pack("TEE-1", "Boxy Tee");
  // Zero stands for the bench's own pack.
  ApiReply edit(Json body, int64_t pack = 0) {
    return ws.call("POST",
                   "/api/v1/tech-packs/" + std::to_string(pack ? pack : pack_id) + "/ai-edit",
                   std::move(body));
  }
  // The main fabric line of the starter BOM, renamed.
  void main_line(const std::string& group, const std::string& component) {
    db().execute(
        "UPDATE tech_pack_bom_lines SET group_name = ?1, component = ?2 WHERE line_code = 'B1'",
        group, component);
  }
  std::string prompt_of(const ApiReply& reply) {
    return reply.body["job"]["payload"]["prompt"].get<std::string>();
  }
};

TEST(AiEdit, ThePromptIsTheDesignOrTheStyleWithTheInstructionAndTheMainFabric) {
  // The prompt is the base, a comma, the trimmed instruction, then the fabric. The group must read
  // "main fabric", letter case aside but without stray spaces, the component must not be empty,
  // and a base that already names a fabric, as "tee | fabric: Rib" does, gets no second one. An
  // empty design prompt still counts as the base, so its result starts with the comma.
  const struct {
    const char* group;
    const char* component;
    const char* design_prompt;  // null: the pack has no design job
    const char* prompt;
  } cases[] = {
      {"Main Fabric", "Single jersey", nullptr, "Boxy Tee, longer sleeves | fabric: Single jersey"},
      {"MAIN FABRIC", "Pique", nullptr, "Boxy Tee, longer sleeves | fabric: Pique"},
      {"main fabric ", "Pique", nullptr, "Boxy Tee, longer sleeves"},
      {"Main fabric", "", nullptr, "Boxy Tee, longer sleeves"},
      {"Main fabric", "Pique", "tee | fabric: Rib", "tee | fabric: Rib, longer sleeves"},
      {"Main fabric", "Pique", "", ", longer sleeves | fabric: Pique"},
      {"Main fabric", "Pique", "hoodie", "hoodie, longer sleeves | fabric: Pique"},
  };
  for (const auto& c : cases) {
    EditBench bench;
    bench.main_line(c.group, c.component);
    // Tests the pointer and not the text: "" still makes a design job with an empty prompt.
    if (c.design_prompt) {
      int64_t job = bench.done_job(c.design_prompt);
      bench.db().execute("UPDATE tech_packs SET design_job_id = ?1", job);
    }
    ApiReply reply = bench.edit(Json{{"instruction", "  longer sleeves "}});
    ASSERT_EQ(reply.status, 201) << testing::error_message(reply);
    EXPECT_EQ(bench.prompt_of(reply), c.prompt) << c.group << " " << c.component;
  }
}

TEST(AiEdit, AGoneDesignJobOrStyleFallsBackToTheirWords) {
  EditBench bench;
  // Moves the line out of the main fabric group, so the prompts below end with the instruction.
  bench.main_line("Trims", "Button");
  // With foreign keys on, SQLite would refuse job 999, which does not exist. They are back on
  // before the request, and the prompt falls back to the style's name.
  bench.db().exec(
      "PRAGMA foreign_keys = OFF; UPDATE tech_packs SET design_job_id = 999; PRAGMA foreign_keys = "
      "ON");
  EXPECT_EQ(bench.prompt_of(bench.edit(Json{{"instruction", "pocket"}})), "Boxy Tee, pocket");
  // With neither job nor style to be found, the word "garment" takes the name's place.
  bench.db().exec(
      "PRAGMA foreign_keys = OFF; UPDATE tech_packs SET style_id = 999, design_job_id = NULL; "
      "PRAGMA foreign_keys = ON");
  ApiReply reply = bench.edit(Json{{"instruction", "pocket"}});
  ASSERT_EQ(reply.status, 201) << testing::error_message(reply);
  EXPECT_EQ(bench.prompt_of(reply), "garment, pocket");
}

TEST(AiEdit, TheJobIsADesignJobWithItsOwnFileInTheGenerationsFolder) {
  EditBench bench;
  bench.main_line("Main fabric", "Single jersey");
  ApiReply first = bench.edit(Json{{"instruction", "longer sleeves"}});
  ApiReply second = bench.edit(Json{{"instruction", "shorter hem"}});
  ASSERT_EQ(first.status, 201) << testing::error_message(first);
  ASSERT_EQ(second.status, 201);
  EXPECT_EQ(first.body["note"],
            "LMR·D1 regenerates the design with your instruction applied to the prompt. "
            "Measurements are not edited automatically.");
  const Json& job = first.body["job"];
  EXPECT_EQ(job["kind"], "design");
  EXPECT_EQ(job["core"], "LMR·D1");
  EXPECT_EQ(job["status"], "queued");
  const int64_t id = job["id"].get<int64_t>();
  const std::string pack = std::to_string(bench.pack_id);
  // Both ids go into the name: job 1 of pack 1 gives design-aiedit-1-1.png.
  const std::string file =
      (bench.generations() / ("design-aiedit-" + pack + "-" + std::to_string(id) + ".png"))
          .string();
  // The stored payload, members in byte order; the two edits of one second
  // name two files.
  EXPECT_EQ(*bench.db().query_opt_text("SELECT payload_json FROM jobs WHERE id = ?1", id),
            R"({"cn_scale":1.0,"garment":"tshirt","guidance":7.5,"height":512,)"
            R"("instruction":"longer sleeves","negative":"checks, labels","output_path":)" +
                json::to_compact(Json(file)) + R"(,"pack_id":)" + pack +
                R"(,"prompt":"Boxy Tee, longer sleeves | fabric: Single jersey","seed":27,)"
                R"("source":"AI edit","steps":15,"width":768})");
  EXPECT_NE(second.body["job"]["payload"]["output_path"], job["payload"]["output_path"]);
  // The job is only queued: its folder is ready, but the picture is not written yet.
  EXPECT_TRUE(std::filesystem::is_directory(bench.generations()));
  EXPECT_FALSE(std::filesystem::exists(file));

  // The last part is 1 when the revision belongs to the pack's current version. In SQLite a NULL
  // in any joined part makes the whole text NULL, so the match also shows that these columns are
  // filled.
  EXPECT_EQ(bench.db().query_opt_text(
                "SELECT event_type || '|' || version || '|' || note || '|' || field_summary_json "
                "|| '|' || (version_id = (SELECT current_version_id FROM tech_packs)) FROM "
                "tech_pack_revisions WHERE event_type = 'ai_edit_requested' ORDER BY id LIMIT 1"),
            "ai_edit_requested|Draft|AI edit requested: longer sleeves|{\"instruction\":\"longer "
            "sleeves\",\"job_id\":" +
                std::to_string(id) + "}|1");
}

TEST(AiEdit, ALockedPackTakesEditsAndAFileAlreadyThereIsNeverWrittenOver) {
  EditBench bench;
  bench.db().exec("UPDATE tech_packs SET locked = 1");
  ASSERT_EQ(bench.edit(Json{{"instruction", "pocket"}}).status, 201);
  // The next job's name is taken by a file that is not this job's.
  const auto taken = bench.generations() / ("design-aiedit-" + std::to_string(bench.pack_id) + "-" +
                                            std::to_string(bench.count_jobs() + 1) + ".png");
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // request.
  std::ofstream(taken) << "someone else's";
  const int64_t jobs = bench.count_jobs();
  EXPECT_EQ(AiPackBench::outcome(bench.edit(Json{{"instruction", "pocket"}})),
            "400 output_path must name a new file directly inside the workspace's generations "
            "folder");
  // The file name holds the job's id, yet the refused request leaves no job row behind.
  EXPECT_EQ(bench.count_jobs(), jobs);
  EXPECT_EQ(testing::run_command("cat " + testing::shell_quote(taken.string())), "someone else's");
}

TEST(AiEdit, Refusals) {
  EditBench bench;
  // Pack 999 with a blank instruction answers 400 and not 404: the instruction is checked before
  // the pack is looked up. The number 7 is refused, not turned into text.
  const struct {
    int64_t pack;
    std::optional<Json> body;
    std::string outcome;
  } cases[] = {
      {0, std::nullopt, "400 request body must be a JSON object"},
      {0, Json::object(), "400 instruction is required"},
      {999, Json{{"instruction", " \t"}}, "400 instruction is required"},
      {0, Json{{"instruction", 7}}, "400 instruction is required"},
      {999, Json{{"instruction", "pocket"}}, "404 tech pack not found: id 999"},
  };
  for (const auto& c : cases) {
    // edit() does not serve here, because it takes a Json and could not send the request without a
    // body.
    ApiReply reply =
        c.pack ? bench.ws.call("POST", "/api/v1/tech-packs/999/ai-edit", c.body)
               : bench.ws.call("POST",
                               "/api/v1/tech-packs/" + std::to_string(bench.pack_id) + "/ai-edit",
                               c.body);
    EXPECT_EQ(AiPackBench::outcome(reply), c.outcome);
  }
  EXPECT_EQ(bench.count_jobs(), 0);
}

}  // namespace
}  // namespace loomaris
