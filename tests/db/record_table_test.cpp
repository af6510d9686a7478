#include <gtest/gtest.h>

#include "db/record_table.hpp"
#include "db_support.hpp"
#include "json/canonical_writer.hpp"
#include "json/strict_reader.hpp"

namespace loomaris {
namespace {

// A record whose fields are declared out of key order, with a renamed key, a
// column-only field, a JSON-only list, a computed key and a parsed column.
struct Garment {
  int64_t id = 0;
  std::string zone;
  std::optional<double> weight;
  std::string detail;  // stored and shown as "specification"
  std::string secret;
  bool active = false;
  Json tags;
  std::vector<int64_t> links;
  std::optional<int64_t> doubled;  // worked out from id once the row is read
};

void write_links(json::StreamWriter& out, const std::vector<int64_t>& links) {
  out.begin_array();
  for (int64_t link : links) out.value(link);
  out.end_array();
}

void write_label(json::StreamWriter& out, const Garment& g) {
  out.value(g.zone + "-" + g.detail);
}

Json tags_from_column(const db::Statement& row, int column) {
  return json::parse_strict(row.get_text(column));
}

void bind_tags(db::Statement& st, int parameter, const Json& tags) {
  st.bind(parameter, json::to_compact(tags));
}

struct GarmentTable {
  using Record = Garment;
  static constexpr std::string_view table = "garments";
  static constexpr std::string_view decoded_as = "struct Garment";
  static constexpr auto fields = std::tuple{
      db::field("zone", &Garment::zone),
      db::field("id", &Garment::id).defaults_to(0),
      db::field("weight", &Garment::weight).optional(false),
      db::field("specification", &Garment::detail).defaults_to("plain"),
      db::field("secret", &Garment::secret).stored_only(),
      db::field("active", &Garment::active).defaults_to(true),
      db::field("tags_json", &Garment::tags)
          .read_column_by(tags_from_column)
          .bound_by(bind_tags)
          .as_key("tags"),
      db::field("links", &Garment::links).json_only().written_by(write_links).defaulted(),
      db::computed<Garment>("label", write_label),
      db::field("doubled", &Garment::doubled).json_only().not_decoded(),
  };
  static void finish(Garment& g) { g.doubled = g.id * 2; }
};

TEST(RecordTable, ColumnsFollowTheDeclarationAndSqlComesFromThem) {
  constexpr auto names = db::column_names<GarmentTable>();
  static_assert(names.size() == 7);
  static_assert(db::column_position<GarmentTable>("tags_json") == 6);
  static_assert(db::column_position<GarmentTable>("links") == 7);  // no column: the count
  EXPECT_EQ(db::column_list<GarmentTable>(),
            "zone, id, weight, specification, secret, active, tags_json");
  EXPECT_EQ(db::select_from<GarmentTable>(),
            "SELECT zone, id, weight, specification, secret, active, tags_json FROM garments");
  EXPECT_EQ(db::insert_sql<GarmentTable>(),
            "INSERT INTO garments (zone, id, weight, specification, secret, active, tags_json) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
}

// A row inserted through the binds (as the sqlite3 shell reads it) and read back
// through the mapper keeps every column; the JSON shows the keys in byte order,
// hides the column-only field and adds the computed and worked-out keys.
TEST(RecordTable, InsertReadAndWriteRoundTrip) {
  testing::TempDir dir;
  const auto file = dir.path() / "garments.db";
  db::Connection db = db::Connection::open(file);
  db.exec(
      "CREATE TABLE garments (zone TEXT NOT NULL, id INTEGER PRIMARY KEY, weight REAL, "
      "specification TEXT NOT NULL, secret TEXT NOT NULL, active INTEGER NOT NULL, "
      "tags_json TEXT NOT NULL)");
  Garment g;
  g.id = 21;
  g.zone = "hem";
  g.detail = "twin needle";
  g.secret = "hash";
  g.active = true;
  g.tags = json::parse_strict(R"(["a",{"b":1}])");
  EXPECT_EQ(db::insert_row<GarmentTable>(db, g), 21);
  EXPECT_EQ(testing::sqlite_shell(file,
                                  "SELECT zone, id, quote(weight), specification, secret, "
                                  "active, tags_json FROM garments"),
            "hem|21|NULL|twin needle|hash|1|[\"a\",{\"b\":1}]\n");

  auto read = db.query_row(db::select_from<GarmentTable>() + " WHERE id = ?1",
                           db::read_row<GarmentTable>, int64_t{21});
  ASSERT_TRUE(read);
  EXPECT_EQ(read->secret, "hash");
  EXPECT_EQ(read->weight, std::nullopt);
  EXPECT_EQ(read->doubled, 42);
  read->links = {3, 5};

  json::StreamWriter out;
  db::write_json<GarmentTable>(out, *read);
  const std::string expected =
      R"({"active":true,"doubled":42,"id":21,"label":"hem-twin needle","links":[3,5],)"
      R"("specification":"twin needle","tags":["a",{"b":1}],"weight":null,"zone":"hem"})";
  EXPECT_EQ(out.take(), expected);
  EXPECT_EQ(json::to_compact(db::to_json<GarmentTable>(*read)), expected);
}

// The decoder takes the decoded fields in declaration order (the array form's
// order) with their presence rules, and speaks the record decoder's messages.
TEST(RecordTable, DecoderFollowsTheDeclaredPresence) {
  const auto& d = db::decoder<GarmentTable>();
  EXPECT_EQ(d.field_names(), (std::vector<std::string_view>{"zone", "id", "weight", "specification",
                                                            "active", "tags", "links"}));
  Garment g = d.read(json::parse_strict(R"({"tags":null,"weight":null,"zone":"cuff"})"));
  EXPECT_EQ(g.zone, "cuff");
  EXPECT_EQ(g.detail, "plain");
  EXPECT_TRUE(g.active);
  EXPECT_TRUE(g.links.empty());

  struct Case {
    const char* input;
    const char* message;
  };
  const Case cases[] = {
      {R"({"tags":1})", "missing field `zone`"},
      {R"({"zone":"a"})", "missing field `tags`"},
      {R"({"zone":"a","tags":1,"secret":"x"})", "unknown field `secret`"},
      {R"(["a",1])", "invalid length 2, expected struct Garment with 7 elements"},
  };
  for (const Case& c : cases) {
    try {
      d.read(json::parse_strict(c.input));
      ADD_FAILURE() << c.input;
    } catch (const json::DecodeError& e) {
      EXPECT_NE(e.message().find(c.message), std::string::npos) << c.input << ": " << e.message();
    }
  }
}

}  // namespace
}  // namespace loomaris
