/*
 * Pins down how the request helpers read ids, query parameters, body fields and stored JSON,
 * mostly through tables of an input and its expected result. Two manners of failing are kept
 * apart: the strict readers refuse with an exact "400 validation" text, while the lenient ones
 * give null or nullopt. The tests share no state and need neither a workspace nor a router, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include "base/digest.hpp"
#include "base/request_readers.hpp"
#include "db/placeholders.hpp"
#include "json/canonical_writer.hpp"
#include "json/stored_json.hpp"
#include "json/strict_reader.hpp"
#include "seasons/seasons.hpp"
#include "support/replies.hpp"

namespace loomaris {
namespace {

// Takes a callable without a result, so a lambda can call a reader and drop its value; only the
// failure's text is compared, status and kind included.
std::string refusal_of(const std::function<void()>& fn) {
  return testing::failure_text(fn);
}

TEST(RequestHelpers, PathIds) {
  struct Case {
    const char* text;
    // nullopt marks a text that must be refused. The bounds are exact: 9223372036854775807 is
    // read, one more is refused rather than wrapped.
    std::optional<int64_t> id;
  } cases[] = {
      {"42", 42},
      {"+42", 42},
      {"0042", 42},
      {"-7", -7},
      {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN},
      {"9223372036854775808", std::nullopt},
      {"4.0", std::nullopt},
      {"0x10", std::nullopt},
      {"-", std::nullopt},
      {"+", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"", std::nullopt},
      {"me", std::nullopt},
      {"%35", std::nullopt},
      {"+-5", std::nullopt},
  };
  for (const auto& c : cases) {
    if (c.id) {
      EXPECT_EQ(parse_path_id(c.text), *c.id) << c.text;
    } else {
      // The refused text is echoed as it came: "%35" is not decoded to "5", and " 5" keeps its
      // space.
      EXPECT_EQ(refusal_of([&] { parse_path_id(c.text); }),
                std::string("400 validation: invalid id: ") + c.text);
    }
  }
}

TEST(RequestHelpers, QueryParameters) {
  struct Case {
    const char* query;
    const char* name;
    // nullopt and "" differ: "flag" without an equals sign has no value, "x=" has an empty one.
    // Only the first equals sign splits, so "a==b" gives "=b".
    std::optional<std::string> value;
  } cases[] = {
      {"season=3&status=draft", "status", "draft"},
      {"a==b", "a", "=b"},
      {"flag&season=2", "flag", std::nullopt},
      {"Season=1", "season", std::nullopt},
      {"season=%31", "season", "%31"},
      {"q=a+b", "q", "a+b"},
      {"x=1&x=2", "x", "1"},
      {"", "x", std::nullopt},
      {"x=", "x", ""},
      {"season=1?x", "season", "1?x"},
  };
  for (const auto& c : cases) {
    auto v = query_param(c.query, c.name);
    EXPECT_EQ(v ? std::optional<std::string>(std::string(*v)) : std::nullopt, c.value) << c.query;
  }
  // An absent parameter is no id, but one present and empty is refused.
  EXPECT_EQ(parse_query_id("", "season"), std::nullopt);
  EXPECT_EQ(parse_query_id("season=+7", "season"), 7);
  EXPECT_EQ(refusal_of([] { parse_query_id("season=", "season"); }),
            "400 validation: query parameter 'season' must be an id");
  EXPECT_EQ(refusal_of([] { seasons::parse_season_id_query("season_id=x"); }),
            "400 validation: query parameter 'season_id' must be an id");
  EXPECT_EQ(seasons::parse_season_id_query("a=1&season_id=12"), 12);
}

TEST(RequestHelpers, BodyFields) {
  Json body = json::parse_strict(
      R"({"name":"  x ","blank":"   ","nbsp":"\u00a0\u3000","num":5,"qty":3,"f":3.0,"s":"3","big":9223372036854775808,"neg":-2})");
  EXPECT_EQ(require_text_field(body, "name"), "  x ");
  // Blank covers Unicode spaces too: "nbsp" holds only U+00A0 and U+3000.
  for (const char* field : {"blank", "nbsp", "num", "missing"}) {
    EXPECT_EQ(refusal_of([&] { require_text_field(body, field); }),
              std::string("400 validation: missing or empty field: ") + field);
  }
  EXPECT_EQ(require_int_field(body, "qty"), 3);
  EXPECT_EQ(require_int_field(body, "neg"), -2);
  // A whole-valued float such as 3.0 is still no integer, and "big" is one past INT64_MAX.
  for (const char* field : {"f", "s", "big", "missing", "name"}) {
    EXPECT_EQ(refusal_of([&] { require_int_field(body, field); }),
              std::string("400 validation: missing or non-integer field: ") + field);
  }
  EXPECT_EQ(refusal_of([] { require_body_object(Json::array()); }),
            "400 validation: request body must be a JSON object");
  EXPECT_EQ(refusal_of([] { require_body_object(std::nullopt); }),
            "400 validation: request body must be a JSON object");
}

TEST(RequestHelpers, LenientReaders) {
  for (const char* text : {"", "{", R"({"a":1}x)", R"({"a":1,"a":2})"}) {
    EXPECT_TRUE(json::parse_text(text).is_null()) << text;
  }
  EXPECT_EQ(json::parse_text(" [1] \n")[0], 1);

  Json body = json::parse_strict(R"({"s":"t","n":1})");
  EXPECT_EQ(json::get_string(body, "s"), "t");
  EXPECT_EQ(json::get_string(body, "n"), std::nullopt);
  EXPECT_EQ(json::get_string(body, "x"), std::nullopt);

  std::vector<Json> items = {
      Json("a"), json::parse_strict(R"({"id":2.0})"),     json::parse_strict(R"({"id":2,"v":1})"),
      Json(3),   json::parse_strict(R"({"id":2,"v":2})"), Json("b")};
  // The entry with id 2.0 comes first but is passed over, as are the strings and the bare 3; of
  // the two with integer id 2, the earlier wins, hence v is 1.
  EXPECT_EQ((*json::find_by_id(items, 2))["v"], 1);
  EXPECT_EQ(json::find_by_id(items, 9), std::nullopt);
  EXPECT_EQ(json::collect_strings(items), (std::vector<std::string>{"a", "b"}));

  EXPECT_EQ(json::or_default(std::nullopt, Json::array()), Json::array());
  EXPECT_EQ(db::sql_placeholders(1, 3), (std::vector<std::string>{"?1", "?2", "?3"}));
  // The arguments are the first and last number, not a count, so 2 to 1 is an empty range.
  EXPECT_TRUE(db::sql_placeholders(2, 1).empty());

  struct ActorCase {
    const char* body;
    std::optional<int64_t> actor;
  } actors[] = {{R"({"actor_id":3})", 3},
                {R"({"actor_id":"3"})", std::nullopt},
                {R"({"actor_id":3.0})", std::nullopt},
                {R"({"actor_id":null})", std::nullopt},
                {R"({"actor_id":-4})", -4},
                {R"([3])", std::nullopt},
                {R"({"actor_id":9223372036854775808})", std::nullopt}};
  // An unusable actor reads as nullopt instead of a refusal, while -4 passes: the range of ids is
  // not checked here.
  for (const auto& c : actors) {
    EXPECT_EQ(actor_id_of(json::parse_strict(c.body)), c.actor) << c.body;
  }
  EXPECT_EQ(actor_id_of(std::nullopt), std::nullopt);
}

TEST(RequestHelpers, Sha256Hex) {
  EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace loomaris
