// What a claim answer means, and the local design job made of a claim: the
// prompt, the settings with their fallbacks, the output file's name, and the
// messages the web studio is told of a failed run.
#include <gtest/gtest.h>

#include "ai/bridge_poll.hpp"
#include "ai/bridge_service.hpp"
#include "json/canonical_writer.hpp"
#include "service/service_error.hpp"

namespace loomaris::ai {
namespace {

using service::ServiceReply;

// "none", "error: {display text}" or the claim's id and prompt.
std::string claim_text(uint16_t status, const std::string& body) {
  // The reply is built by hand, so neither a transport nor a server takes part. The result is a
  // variant: an error, or an optional claim whose empty state means there is no work.
  auto result = read_bridge_claim(ServiceReply{status, body});
  if (const auto* e = std::get_if<service::ServiceError>(&result)) {
    return "error: " + service::fmt_service_error(*e);
  }
  // The error alternative has returned above, so the optional is what is left to fetch here.
  const auto& claim = std::get<std::optional<BridgeClaim>>(result);
  if (!claim) return "none";
  // The id is printed as JSON, so its type shows in the expected text: a string keeps its quotes
  // ("job-7"), while a number or null has none.
  return json::to_compact(claim->id) + " " + claim->prompt;
}

// The reply is read in stages, and the table follows them: status first, then whether there is a
// body, then the JSON, then the id and the prompt.
TEST(BridgeClaim, AnswersOfTheClaim) {
  struct Case {
    uint16_t status;
    const char* body;
    const char* expected;
  };
  // A 204 means no work even when its body holds a complete job. An id of null counts as present,
  // but a missing one is an error. The prompt must sit inside the brief: one beside it is not used
  // instead, and one of blanks alone, U+3000 included, counts as missing.
  const Case cases[] = {
      {204, R"({"job": {"id": 1, "brief": {"prompt": "p"}}})", "none"},
      {200, " \r\n\t ", "none"},
      {500, "", "error: licence service error 500 (unknown_error): licence service error"},
      {403, R"({"error": "machine_revoked", "message": "not this PC"})",
       "error: licence service error 403 (machine_revoked): not this PC"},
      {200, "{nope", nullptr},  // the parser's words follow; checked below
      {200, R"({"job": null})", "none"},
      {200, R"({"other": 1})", "none"},
      {200, "{}", "none"},
      {200, "[1]", "none"},
      {200, "7", "none"},
      {200, R"({"job": {"brief": {"prompt": "p"}}})",
       "error: unexpected response from the licence service: bridge job has no id"},
      {200, R"({"job": "text"})",
       "error: unexpected response from the licence service: bridge job has no id"},
      {200, R"({"job": {"id": 5, "prompt": "p", "brief": {}}})",
       "error: unexpected response from the licence service: bridge brief has no prompt"},
      {200, R"({"job": {"id": 5, "brief": {"prompt": " \u3000 "}}})",
       "error: unexpected response from the licence service: bridge brief has no prompt"},
      {200, R"({"job": {"id": null, "brief": {"prompt": "  boxy tee "}}})", "null boxy tee"},
      {201, R"({"job": {"id": "job-7", "brief": {"prompt": "tee"}}})", "\"job-7\" tee"},
  };
  for (const Case& c : cases) {
    std::string got = claim_text(c.status, c.body);
    if (c.expected) {
      EXPECT_EQ(got, c.expected) << c.status << " " << c.body;
    } else {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test:
      // 0 on a match, npos otherwise.
      EXPECT_EQ(got.rfind("error: unexpected response from the licence service: "
                          "unparseable bridge claim body: ",
                          0),
                0u)
          << got;
    }
  }
}

// Text members are trimmed, and one that is empty, blank or of the wrong type is left unset
// without failing the claim. So the array in settings and the number in pack_name vanish, and the
// kind beside the brief does not replace the one inside it.
TEST(BridgeClaim, OptionalMembersOfTheBrief) {
  auto result = read_bridge_claim(ServiceReply{200, R"({"job": {"id": 42, "kind": "ignored",
      "brief": {"prompt": "tee", "kind": " ai_edit ", "instruction": "", "garment": " polo ",
                "settings": [1], "gsm": 0, "fabric": "\t", "composition": "100% cotton",
                "pack_name": 3}}})"});
  const BridgeClaim& claim = *std::get<std::optional<BridgeClaim>>(result);
  EXPECT_EQ(claim.kind, "ai_edit");
  EXPECT_FALSE(claim.instruction);
  EXPECT_EQ(claim.garment, "polo");
  EXPECT_FALSE(claim.settings);
  // The weight stays raw JSON, so a 0 is a value here and not an absence.
  EXPECT_EQ(claim.gsm, Json(0));
  EXPECT_FALSE(claim.fabric);
  EXPECT_EQ(claim.composition, "100% cotton");
  EXPECT_FALSE(claim.pack_name);

  // An explicit null, unlike 0, leaves the weight unset.
  auto no_gsm = read_bridge_claim(
      ServiceReply{200, R"({"job": {"id": 1, "brief": {"prompt": "p", "gsm": null}}})"});
  EXPECT_FALSE(std::get<std::optional<BridgeClaim>>(no_gsm)->gsm);
}

// Only the id and the prompt are set, so what a test sees of other members comes from its own
// assignments or from the defaults.
BridgeClaim claim_with(const std::string& prompt) {
  BridgeClaim claim;
  claim.id = 42;
  claim.prompt = prompt;
  return claim;
}

// The instruction joins the prompt after a comma. Fabric, weight and composition share one section
// after the bar, joined by commas in that order.
TEST(BridgeClaim, PromptComposition) {
  BridgeClaim full = claim_with("boxy tee");
  full.instruction = "make it navy";
  full.fabric = "jersey";
  full.gsm = 180;
  full.composition = "100% cotton";
  EXPECT_EQ(compose_bridge_prompt(full),
            "boxy tee, make it navy | fabric: jersey, 180 GSM, 100% cotton");

  struct Case {
    Json gsm;
    const char* expected;
  };
  // A number is written as JSON writes it, with the unit added, so 180.0 keeps its ".0". Text is
  // trimmed and gets no unit, since it may carry its own. Blank text, a boolean and an array add
  // nothing, not even the bar. The "fabric:" label appears with a weight alone.
  const Case cases[] = {
      {180.0, "tee | fabric: 180.0 GSM"},
      {180.5, "tee | fabric: 180.5 GSM"},
      {-3, "tee | fabric: -3 GSM"},
      {" 180gsm ", "tee | fabric: 180gsm"},
      {"200 GSM", "tee | fabric: 200 GSM"},
      {"  ", "tee"},
      {true, "tee"},
      {Json::array({1}), "tee"},
  };
  for (const Case& c : cases) {
    BridgeClaim claim = claim_with("tee");
    claim.gsm = c.gsm;
    EXPECT_EQ(compose_bridge_prompt(claim), c.expected) << c.gsm;
  }
  EXPECT_EQ(compose_bridge_prompt(claim_with("tee")), "tee");
}

TEST(BridgeClaim, MessagesOfAFailedRun) {
  // A null argument leaves its member out of the error object, which lets a case have a code
  // without a message.
  auto error = [](Json code, Json message) {
    Json e = Json::object();
    if (!code.is_null()) e["code"] = code;
    if (!message.is_null()) e["message"] = message;
    return std::optional<Json>(Json{{"error", e}, {"status", "failed"}});
  };
  struct Case {
    std::optional<Json> result;
    const char* expected;
  };
  // Known codes choose the sentence, and of these only insufficient_ram appends the message. An
  // unknown or non-text code falls back to the general sentence with the trimmed message, and a
  // result without an error object gives that sentence alone.
  const Case cases[] = {
      {error("insufficient_ram", "needs 12 GB"),
       "Your PC did not have enough free memory to generate this design: needs 12 GB"},
      {error("engine_unavailable", nullptr),
       "The Varodi Vezi on your PC is not ready to generate yet."},
      {error("silhouette_unavailable", " \n"),
       "The Varodi Vezi on your PC is not ready to generate yet."},
      {error("invalid_request", "   "), "This brief could not be generated as written."},
      {error("other", "out of memory"), "Generation on your PC failed: out of memory"},
      {error(7, "  spaced  "), "Generation on your PC failed: spaced"},
      {std::nullopt, "Generation on your PC failed."},
      {Json{{"error", "text"}}, "Generation on your PC failed."},
      {Json::array(), "Generation on your PC failed."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bridge_error_message(c.result), c.expected)
        << (c.result ? json::to_compact(*c.result) : "none");
  }
}

// The stamp loses its dashes, colons, T and Z: 2024-05-06T07:08:09Z becomes 20240506070809. Other
// text, such as the x below, stays.
TEST(BridgeClaim, OutputFileName) {
  EXPECT_EQ(bridge_output_file_name(42, "2024-05-06T07:08:09Z"),
            "design-web-42-20240506070809.png");
  // The slash and the dot are dropped from the id, so it cannot add a folder or a second extension
  // to the name.
  EXPECT_EQ(bridge_output_file_name("web/job.v2", "2024-05-06T07:08:09Z"),
            "design-web-webjobv2-20240506070809.png");
  // The id is cut at 40 characters. An empty stamp still leaves its hyphen.
  EXPECT_EQ(bridge_output_file_name(std::string(50, 'a'), ""),
            "design-web-" + std::string(40, 'a') + "-.png");
  EXPECT_EQ(bridge_output_file_name(Json(), "x"), "design-web-null-x.png");
}

TEST(BridgeClaim, DesignPayloadWithTheSettingsTheJobRouteAccepts) {
  // One claim serves the whole test: later cases replace its settings, then its kind, and keep the
  // rest.
  BridgeClaim claim = claim_with("boxy tee");
  claim.kind = "ai_edit";
  claim.pack_name = "SS25";
  claim.settings = Json{{"canvas", "1024x640"}, {"steps", 40}, {"seed", 9}, {"guidance", 9}};
  Json payload = bridge_design_payload(claim, "tshirt", "/w/generations/a.png");
  // The whole text is compared, so an added, missing or renamed field fails too. The integer
  // guidance 9 comes out as 9.0, the canvas is split into width and height, and a missing
  // instruction is sent as null.
  EXPECT_EQ(
      json::to_compact(payload),
      R"({"bridge_job_id":42,"cn_scale":1.0,"garment":"tshirt","guidance":9.0,"height":640,)"
      R"("instruction":null,"negative":"checks, labels","output_path":"/w/generations/a.png",)"
      R"("pack_name":"SS25","prompt":"boxy tee","seed":9,"source":"Web AI edit","steps":40,)"
      R"("width":1024})");

  // What the job route would refuse falls back to the default, one setting at a time.
  struct Case {
    Json settings;
    int64_t seed, steps;
    double guidance;
    int64_t width, height;
  };
  // The fourth row shows that seed 0, 5 steps, guidance 1.5 and 512x512 are still accepted. A
  // canvas with spaces or a capital X is refused, yet a leading plus sign is read. In that last
  // row the canvas holds while the guidance, being text, falls back.
  const Case cases[] = {
      {Json::object(), 27, 15, 7.5, 768, 512},
      {{{"canvas", "100000x100000"}, {"steps", 99}}, 27, 15, 7.5, 768, 512},
      {{{"seed", -1}, {"steps", 20.5}, {"guidance", 30}}, 27, 15, 7.5, 768, 512},
      {{{"seed", 0}, {"steps", 5}, {"guidance", 1.5}, {"canvas", "512x512"}}, 0, 5, 1.5, 512, 512},
      {{{"canvas", "1024 x 640"}}, 27, 15, 7.5, 768, 512},
      {{{"canvas", "1024X640"}}, 27, 15, 7.5, 768, 512},
      {{{"canvas", "+896x640"}, {"guidance", "9"}}, 27, 15, 7.5, 896, 640},
  };
  for (const Case& c : cases) {
    claim.settings = c.settings;
    Json p = bridge_design_payload(claim, "polo", "/o.png");
    EXPECT_EQ(p["seed"], c.seed) << c.settings;
    EXPECT_EQ(p["steps"], c.steps) << c.settings;
    EXPECT_EQ(p["guidance"], c.guidance) << c.settings;
    EXPECT_EQ(p["width"], c.width) << c.settings;
    EXPECT_EQ(p["height"], c.height) << c.settings;
  }
  // The kind is matched with its case, so AI_EDIT counts as an ordinary web job, as does a claim
  // without a kind.
  claim.kind = "AI_EDIT";
  EXPECT_EQ(bridge_design_payload(claim, "polo", "/o.png")["source"], "Web Studio");
  claim.kind.reset();
  EXPECT_EQ(bridge_design_payload(claim, "polo", "/o.png")["source"], "Web Studio");
}

// The reader judges the type and not the range: -1 passes through, although the payload above
// turns such a seed into 27. The float 20.0, the text "5" and 18446744073709551615, which does not
// fit a signed 64-bit integer, give the fallback, as does a settings value that is no object.
TEST(BridgeClaim, SettingsReaderAndTheIdleTest) {
  Json settings = {{"seed", -1}, {"steps", 20.0}, {"big", 18446744073709551615u}, {"t", "5"}};
  EXPECT_EQ(setting_u64_or(settings, "seed", 27), -1);
  EXPECT_EQ(setting_u64_or(settings, "steps", 15), 15);
  EXPECT_EQ(setting_u64_or(settings, "big", 1), 1);
  EXPECT_EQ(setting_u64_or(settings, "t", 2), 2);
  EXPECT_EQ(setting_u64_or(Json::array(), "seed", 3), 3);

  // Only the status is set; the other fields of each job keep their defaults.
  auto jobs_of = [](std::initializer_list<const char*> statuses) {
    std::vector<Job> jobs;
    for (const char* s : statuses) jobs.push_back(Job{.status = s});
    return jobs;
  };
  // The three ended states leave the queue idle, while a single queued or running job makes it
  // busy.
  EXPECT_FALSE(any_local_generation_active(jobs_of({"done", "failed", "cancelled"})));
  EXPECT_TRUE(any_local_generation_active(jobs_of({"done", "queued"})));
  EXPECT_TRUE(any_local_generation_active(jobs_of({"running"})));
}

}  // namespace
}  // namespace loomaris::ai
