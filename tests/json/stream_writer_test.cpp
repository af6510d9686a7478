/*
 * Holds StreamWriter to the bytes that json::to_compact gives for the same tree, whether the tree
 * is streamed call by call, handed over whole or mixed with streamed items. Other tests pin which
 * overload an argument picks, the byte order of names within one object, the refusal of misplaced
 * calls and the splicing of raw text. The usual path is to build one complete value and then call
 * take(), which returns the text and leaves the writer ready for another value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "base/core_error.hpp"
#include "json/canonical_writer.hpp"
#include "json/stream_writer.hpp"
#include "json/strict_reader.hpp"

namespace loomaris {
namespace {

using json::StreamWriter;

// Writes a tree through the stream calls, the way a row writer would.
void walk(StreamWriter& w, const Json& v) {
  // The stored number type picks the overload, so 18446744073709551615 goes through uint64_t and
  // is neither squeezed into int64_t nor rounded to a double.
  switch (v.type()) {
    case Json::value_t::object:
      w.begin_object();
      // key() throws on a name that does not sort after the one before, so this relies on items()
      // yielding names in ascending byte order, whatever order the source text had.
      for (const auto& [name, member] : v.items()) {
        w.key(name);
        walk(w, member);
      }
      w.end_object();
      return;
    case Json::value_t::array:
      w.begin_array();
      for (const auto& item : v) walk(w, item);
      w.end_array();
      return;
    case Json::value_t::string:
      w.value(v.get_ref<const std::string&>());
      return;
    case Json::value_t::boolean:
      w.value(v.get<bool>());
      return;
    case Json::value_t::number_integer:
      w.value(v.get<int64_t>());
      return;
    case Json::value_t::number_unsigned:
      w.value(v.get<uint64_t>());
      return;
    case Json::value_t::number_float:
      w.value(v.get<double>());
      return;
    default:
      w.null();
      return;
  }
}

std::vector<Json> sample_trees() {
  std::vector<Json> trees = {
      json::parse_strict(R"({"b":1,"a":{"z":[{"y":1,"x":2}],"B":true,"_":null},"é":"","Z":[]})"),
      json::parse_strict(R"([[],{},[[]],[{}],{"a":{}},"",0,-1,false])"),
      json::parse_strict(R"({"q\"b\\":"\b\f\n\r\t\u0000\u001f/\u007f","৳":"— ◆ é 😀"})"),
      json::parse_strict(
          R"({"n":[9223372036854775807,-9223372036854775808,18446744073709551615]})"),
      Json::object(),
      Json::array(),
      Json("top string"),
      Json(int64_t{42}),
      Json(nullptr),
      Json(true),
  };
  Json numbers = Json::array();
  // Values that strain number formatting: 0.1 + 0.2 needs 17 digits (0.30000000000000004) and -0.0
  // carries a sign. NaN and infinity have no JSON number, so there the point is only that both
  // writers answer alike.
  for (double d : {0.0, -0.0, 1e300, -1e-300, 5e-324, 0.1 + 0.2, 160.0, 1e16, 1.5e-7,
                   std::numeric_limits<double>::max(), std::nan(""),
                   -std::numeric_limits<double>::infinity()}) {
    numbers.push_back(d);
  }
  trees.push_back(numbers);
  // Ill-formed UTF-8 in values and names: both writers mend it the same way.
  Json mended = Json::object();
  // In turn: a byte that UTF-8 never uses, a three-byte sequence cut short, an encoded surrogate
  // beside an overlong slash, and a bad byte next to characters that need escaping.
  mended["v"] = Json::array({"\xff", "a\xe2\x82", "\xed\xa0\x80 \xc0\xaf", "é\xfe\"\n"});
  mended["k\xff"] = 1;
  trees.push_back(mended);
  return trees;
}

TEST(StreamWriter, WritesTheTreeWritersBytes) {
  for (const Json& tree : sample_trees()) {
    std::string expected = json::to_compact(tree);
    StreamWriter walked;
    walk(walked, tree);
    EXPECT_EQ(walked.take(), expected);
    StreamWriter whole;
    whole.value(tree);
    EXPECT_EQ(whole.take(), expected);
    // A tree as one member among streamed ones.
    StreamWriter mixed;
    // A whole tree must count as a single item: the tree true gives [1,true], with the comma set
    // by the writer.
    mixed.begin_array();
    mixed.value(int64_t{1});
    mixed.value(tree);
    mixed.end_array();
    EXPECT_EQ(mixed.take(), "[1," + expected + "]");
  }
}

// True when value() compiles for an lvalue of T. A refused type yields false here instead of
// stopping the build, which lets the static_asserts below test for refusal.
template <typename T>
concept Writable = requires(StreamWriter& w, T v) {
  w.value(v);
};

TEST(StreamWriter, EachArgumentTypePicksItsValue) {
  // A char array that is not const. A pointer turns into bool by a standard conversion, which C++
  // prefers over building a string_view, so without a fitting overload this would print true.
  char mutable_text[] = "m";
  struct Case {
    std::function<void(StreamWriter&)> write;
    const char* text;
  } cases[] = {
      {[](StreamWriter& w) { w.value(-3); }, "-3"},
      {[](StreamWriter& w) { w.value(-3L); }, "-3"},
      {[](StreamWriter& w) { w.value(int8_t{-128}); }, "-128"},
      {[](StreamWriter& w) { w.value(uint16_t{65535}); }, "65535"},
      {[](StreamWriter& w) { w.value(3u); }, "3"},
      {[](StreamWriter& w) { w.value(std::numeric_limits<size_t>::max()); },
       "18446744073709551615"},
      {[](StreamWriter& w) { w.value(std::numeric_limits<int64_t>::min()); },
       "-9223372036854775808"},
      {[](StreamWriter& w) { w.value(true); }, "true"},
      {[](StreamWriter& w) { w.value(false); }, "false"},
      {[](StreamWriter& w) { w.value("literal"); }, R"("literal")"},
      {[](StreamWriter& w) { w.value(""); }, R"("")"},
      {[&](StreamWriter& w) { w.value(mutable_text); }, R"("m")"},
      {[](StreamWriter& w) { w.value(std::string("s")); }, R"("s")"},
      {[](StreamWriter& w) { w.value(std::string_view("view")); }, R"("view")"},
      {[](StreamWriter& w) { w.value(1.0); }, "1.0"},
      {[](StreamWriter& w) { w.value(0.5f); }, "0.5"},
      {[](StreamWriter& w) { w.value(-0.0); }, "-0.0"},
      {[](StreamWriter& w) { w.value(std::optional<int>()); }, "null"},
      {[](StreamWriter& w) { w.value(std::optional<int>(7)); }, "7"},
      {[](StreamWriter& w) { w.value(std::optional<std::string>("x")); }, R"("x")"},
      {[](StreamWriter& w) { w.value(std::optional<double>(2.0)); }, "2.0"},
      {[](StreamWriter& w) { w.null(); }, "null"},
      {[](StreamWriter& w) {
         w.value(Json::array({1, "a"}));
       },
       R"([1,"a"])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "case " << (&c - &cases[0]));
    StreamWriter w;
    c.write(w);
    EXPECT_EQ(w.take(), c.text);
  }
  // Pointers other than text, and a null pointer, do not turn into a bool.
  static_assert(!Writable<int*>);
  static_assert(!Writable<const void*>);
  static_assert(!Writable<std::nullptr_t>);
  static_assert(Writable<char*> && Writable<bool> && Writable<size_t>);
}

TEST(StreamWriter, KeysAscendInByteOrderWithinEachObject) {
  auto write_keys = [](std::initializer_list<std::string_view> names) {
    StreamWriter w;
    w.begin_object();
    for (auto name : names) w.key(name).value(1);
    w.end_object();
    return w.take();
  };
  // Byte order: upper case before lower, "é" (0xC3 0xA9) after every ASCII name,
  // a prefix before its extensions; long names are checked the same way.
  EXPECT_EQ(write_keys({"", "Z", "a", "ab", "b", "z", "é"}),
            R"({"":1,"Z":1,"a":1,"ab":1,"b":1,"z":1,"é":1})");
  // Both names are 34 bytes long and differ only in the last, so a comparison that stopped early
  // would take them for equal and throw.
  EXPECT_EQ(
      write_keys({"a_name_longer_than_fifteen_bytes_1", "a_name_longer_than_fifteen_bytes_2"}),
      R"({"a_name_longer_than_fifteen_bytes_1":1,"a_name_longer_than_fifteen_bytes_2":1})");
  // The second name of each pair must be refused. Equal names count as out of order, which is how
  // duplicates are caught.
  const std::vector<std::vector<std::string_view>> refused = {
      {"b", "a"},
      {"a", "a"},
      {"a", "Z"},
      {"é", "z"},
      {"ab", "a"},
      {"", ""},
      {"a_name_longer_than_fifteen_bytes_2", "a_name_longer_than_fifteen_bytes_1"},
  };
  for (const auto& names : refused) {
    StreamWriter w;
    w.begin_object();
    // The first name gets its value, so that the throw below comes from the order and not from a
    // name still waiting for its value.
    w.key(names[0]).value(1);
    EXPECT_THROW(w.key(names[1]), CoreError) << names[0] << " then " << names[1];
  }

  // Each object keeps its own order: a nested or a following object starts afresh.
  StreamWriter w;
  w.begin_array();
  w.begin_object();
  w.key("m").begin_object();
  w.key("z").value(1);
  w.end_object();
  // Compared with "m", not with the inner "z", which would refuse it.
  w.key("n").value(2);
  w.end_object();
  w.begin_object();
  w.key("a").value(3);
  w.end_object();
  w.end_array();
  EXPECT_EQ(w.take(), R"([{"m":{"z":1},"n":2},{"a":3}])");
}

TEST(StreamWriter, MisuseThrows) {
  // Inside an object a value needs a name and a name needs a value, ends match their begins, one
  // value stands at the top, raw text may not be empty, and take() wants a complete value. The
  // test sees that a chain throws, not which call in it did.
  const std::function<void(StreamWriter&)> misuses[] = {
      [](StreamWriter& w) { w.begin_object(), w.value(1); },
      [](StreamWriter& w) { w.begin_object(), w.null(); },
      [](StreamWriter& w) { w.begin_object(), w.begin_array(); },
      [](StreamWriter& w) { w.begin_object(), w.raw("1"); },
      [](StreamWriter& w) { w.begin_object(), w.key("a"), w.key("b"); },
      [](StreamWriter& w) { w.begin_object(), w.key("a"), w.end_object(); },
      [](StreamWriter& w) { w.begin_object(), w.end_array(); },
      [](StreamWriter& w) { w.begin_array(), w.end_object(); },
      [](StreamWriter& w) { w.begin_array(), w.key("a"); },
      [](StreamWriter& w) { w.key("a"); },
      [](StreamWriter& w) { w.end_object(); },
      [](StreamWriter& w) { w.end_array(); },
      [](StreamWriter& w) { w.value(1), w.value(2); },
      [](StreamWriter& w) { w.begin_array(), w.end_array(), w.begin_array(); },
      [](StreamWriter& w) { w.raw(""); },
      [](StreamWriter& w) { w.take(); },
      [](StreamWriter& w) { w.begin_object(), w.take(); },
      [](StreamWriter& w) { w.begin_array(), w.begin_array(), w.end_array(), w.take(); },
  };
  size_t i = 0;
  for (const auto& misuse : misuses) {
    StreamWriter w;
    try {
      misuse(w);
      ADD_FAILURE() << "misuse " << i << " was accepted";
    } catch (const CoreError& e) {
      EXPECT_EQ(e.kind(), CoreErrorKind::Json) << i;
    }
    ++i;
  }
}

TEST(StreamWriter, RawTextIsSplicedAsItIs) {
  StreamWriter w;
  w.begin_object();
  w.key("a").raw(R"({"x":[1,2.5]})");
  w.key("b").begin_array();
  w.raw("true");
  w.value(1);
  w.raw(R"("s")");
  w.end_array();
  w.key("c").raw("null");
  w.end_object();
  std::string text = w.take();
  EXPECT_EQ(text, R"({"a":{"x":[1,2.5]},"b":[true,1,"s"],"c":null})");
  // Holds because the spliced pieces are themselves compact, with names in order; a piece with
  // spaces between its tokens would not come back the same.
  EXPECT_EQ(json::to_compact(json::parse_strict(text)), text);

  // After take() the writer starts afresh.
  w.raw(R"([1])");
  EXPECT_EQ(w.take(), "[1]");
  w.begin_object();
  // Accepted although the first object ended with "c": no name is remembered across take().
  w.key("a").value(1);
  w.end_object();
  EXPECT_EQ(w.take(), R"({"a":1})");
}

}  // namespace
}  // namespace loomaris
