// A record described once. One table of fields gives the record's SQL column
// list (SELECT and INSERT), its row mapper, its insert binds, its canonical JSON
// (streamed and as a tree) and, where it is read from JSON, its decoder
// (json/record_decoder.hpp, the same messages). Every new table is described
// this way; nothing per record is written again by hand.
//
// How to describe a table: a struct beside the record.
//
//   struct SeasonTable {
//     using Record = Season;
//     static constexpr std::string_view table = "seasons";
//     static constexpr auto fields = std::tuple{
//         db::field("id", &Season::id),                    // column and JSON key "id"
//         db::field("specification", &Season::detail),     // the member may be named otherwise
//         db::field("payload_json", &Season::payload)      // a column shown under another key,
//             .read_column_by(parse_payload)               //   read by a reader of its own
//             .as_key("payload"),
//         db::field("hash", &Season::hash).stored_only(),  // a column, never in JSON
//         db::field("links", &Season::links)               // in JSON only, by its own writer
//             .json_only().written_by(db::write_int_list),
//         db::computed<Season>("is_open", write_is_open),  // a key worked out as it is written
//     };
//     static void finish(Season& s);  // optional: runs after a row is mapped
//   };
//
// and then:
//   db::select_from<SeasonTable>() + " WHERE id = ?1"   the SELECT, for query_row / query_rows
//   db::read_row<SeasonTable>                           the row mapper
//   db::read_row_from<SeasonTable>(row, first)          the same from column `first` on
//   db::insert_row<SeasonTable>(db, record)             INSERT of every column (a record of
//                                                       what an insert sets is a table of its own)
//   db::bind_columns<SeasonTable>(st, first, record)    the columns bound from ?first on
//   db::column_names<SeasonTable>(), column_position()  the column list as constants
//   db::qualified_column_list<SeasonTable>("s")         "s.id, s.name, …" for a join
//   db::write_json<SeasonTable>, db::to_json<SeasonTable>  the JSON object, stream and tree
//   db::write_json_of_row<SeasonTable>(out, row, first)  the object straight from a row
//
// The order of the fields is the order of the columns, so the mapper reads by
// the position the generated list fixes and the two cannot drift; it is also
// the order of a decoded record's array form. JSON keys are written in
// ascending byte order whatever the declaration order, and a key given twice
// does not build. A column holds text, integers, reals or flags (std::string,
// int64_t, double, bool, each std::optional where NULL is allowed) unless the
// field names its reader (`.read_column_by(fn)`) and its binder
// (`.bound_by(fn)`); a kind the stream writer has no value() for names its
// writer. The tables are compile-time constants: the mapper and the writer
// unfold to one read or one key per field, as hand-written ones would.
//
// Lists of rows that belong to a parent (a version's sections) describe their
// input (what a save sends, binds and stores) and their row (the id added, what
// is read and shown) over one field list: see lab/section_tables.hpp.
//
// A record read from JSON adds `static constexpr std::string_view decoded_as =
// "struct BomLineInput";` (the type name messages use), optionally `static
// constexpr json::UnknownMembers unknown = json::UnknownMembers::Ignore;`, and
// gives each decoded field its presence: required unless `.defaults_to(v)`,
// `.defaulted()` (the empty value) or `.optional()`; `.read_by(fn)` for a reader
// of its own; `.not_decoded()` for a field input never carries and
// `.decoded_only()` for one only input carries. `db::decoder<Table>()` is then
// its field table. A table that reads back what its own writer wrote (a sealed
// document) says `static constexpr db::Presences presences =
// db::Presences::AsWritten;` and marks the fields older documents lack
// `.added_later()`.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json_value.hpp"
#include "db/placeholders.hpp"
#include "db/sqlite.hpp"
#include "json/record_decoder.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::db {

struct NoFallback {};

// Which presence rules a table's decoder follows: each field's declared one
// (input sent by a user), or those of JSON the table's own writer wrote (a
// sealed document read back): every field must be there, an optional one may be
// null, and only fields `.added_later()` take their declared default when absent.
enum class Presences { AsDeclared, AsWritten };

// What a defaulted field takes when absent: text as a literal, other kinds as
// their value; kinds with neither (lists, maps) take their empty value.
template <typename M>
using FallbackOf = std::conditional_t<std::is_same_v<M, std::string>, std::string_view,
                                      std::conditional_t<std::is_arithmetic_v<M>, M, NoFallback>>;

// One field: a member, the column that stores it and the JSON key that shows it
// (either may be empty), and how the decoder reads it.
template <typename Owner, typename M>
struct Field {
  using Member = M;
  std::string_view column;
  std::string_view key;
  M Owner::*member;
  M (*from_column)(const Statement&, int) = nullptr;
  void (*to_column)(Statement&, int, const M&) = nullptr;
  void (*write)(json::StreamWriter&, const M&) = nullptr;
  M (*read)(const Json&) = nullptr;
  json::Presence presence = json::Presence::Required;
  bool array_default = false;
  bool decoded = true;
  bool written = true;
  bool later = false;
  FallbackOf<M> fallback{};

  // In JSON only: no column.
  constexpr Field json_only() const {
    Field f = *this;
    f.column = {};
    return f;
  }
  // Written to JSON by `writer` (a kind the stream writer has no value() for).
  constexpr Field written_by(void (*writer)(json::StreamWriter&, const M&)) const {
    Field f = *this;
    f.write = writer;
    return f;
  }
  // A column only: never in JSON, never decoded.
  constexpr Field stored_only() const {
    Field f = *this;
    f.key = {};
    f.decoded = false;
    return f;
  }
  // Read from its column by `reader` (a JSON text parsed, say), not by its kind.
  constexpr Field read_column_by(M (*reader)(const Statement&, int)) const {
    Field f = *this;
    f.from_column = reader;
    return f;
  }
  // Bound to its column by `binder` (a list stored as JSON text, say), not by its kind.
  constexpr Field bound_by(void (*binder)(Statement&, int, const M&)) const {
    Field f = *this;
    f.to_column = binder;
    return f;
  }
  // Shown under another JSON key than its column's name.
  constexpr Field as_key(std::string_view json_key) const {
    Field f = *this;
    f.key = json_key;
    return f;
  }
  // Decoding: takes `value` when absent (a short array may end before it).
  constexpr Field defaults_to(FallbackOf<M> value) const {
    Field f = *this;
    f.presence = json::Presence::Defaulted;
    f.array_default = true;
    f.fallback = value;
    return f;
  }
  // Decoding: the empty value when absent.
  constexpr Field defaulted() const {
    Field f = *this;
    f.presence = json::Presence::Defaulted;
    f.array_default = true;
    return f;
  }
  // Decoding (std::optional members): absent or null mean none; `array_default`
  // says whether a short array may end before it.
  constexpr Field optional(bool may_end_before = true) const {
    Field f = *this;
    f.presence = json::Presence::Optional;
    f.array_default = may_end_before;
    return f;
  }
  // Decoding: read by a reader of its own.
  constexpr Field read_by(M (*reader)(const Json&)) const {
    Field f = *this;
    f.read = reader;
    return f;
  }
  // Added after records were first written: reading written JSON (Presences::AsWritten)
  // takes its declared default when it is absent, where every other field must be there.
  constexpr Field added_later() const {
    Field f = *this;
    f.later = true;
    return f;
  }
  // Read from input only: no column, never written.
  constexpr Field decoded_only() const {
    Field f = *this;
    f.column = {};
    f.written = false;
    return f;
  }
  // Not part of the decoded form.
  constexpr Field not_decoded() const {
    Field f = *this;
    f.decoded = false;
    return f;
  }
};

// A field stored in column `name` and shown under the key `name`.
template <typename Owner, typename M>
constexpr Field<Owner, M> field(std::string_view name, M Owner::*member) {
  return Field<Owner, M>{name, name, member};
}

// Writers of the list kinds fields often hold, for `.written_by()`.
inline void write_int_list(json::StreamWriter& out, const std::vector<int64_t>& numbers) {
  out.begin_array();
  for (int64_t n : numbers) out.value(n);
  out.end_array();
}
inline void write_text_list(json::StreamWriter& out, const std::vector<std::string>& texts) {
  out.begin_array();
  for (const std::string& t : texts) out.value(t);
  out.end_array();
}

// A map keyed by text as an object: std::map keeps its keys in byte order, the
// order the writer wants.
template <typename Value>
void write_text_keyed_map(json::StreamWriter& out, const std::map<std::string, Value>& entries) {
  out.begin_object();
  for (const auto& [key, value] : entries) out.key(key).value(value);
  out.end_object();
}

// A JSON key with no member: its value is worked out from the record as it is written.
template <typename R>
struct Computed {
  std::string_view column;  // always empty
  std::string_view key;
  void (*write)(json::StreamWriter&, const R&);
  bool decoded = false;
  bool written = true;
};

template <typename R>
constexpr Computed<R> computed(std::string_view key, void (*write)(json::StreamWriter&, const R&)) {
  return Computed<R>{{}, key, write};
}

namespace described {

template <typename T>
inline constexpr size_t kFieldCount = std::tuple_size_v<std::remove_cvref_t<T>>;

struct HasColumn {
  constexpr bool operator()(const auto& f) const { return !f.column.empty(); }
};
struct HasKey {
  constexpr bool operator()(const auto& f) const { return !f.key.empty() && f.written; }
};
// A decoder of input reads what is decoded; one of written JSON what is written.
template <Presences rules>
struct IsDecoded {
  constexpr bool operator()(const auto& f) const {
    return !f.key.empty() && f.decoded && (rules == Presences::AsDeclared || f.written);
  }
};

template <typename Table>
constexpr Presences presences_of() {
  if constexpr (requires { Table::presences; }) {
    return Table::presences;
  } else {
    return Presences::AsDeclared;
  }
}

// The tuple positions of the fields for which Keep holds, in declaration order.
template <typename Table, typename Keep>
constexpr auto positions() {
  constexpr size_t n = kFieldCount<decltype(Table::fields)>;
  constexpr auto kept = []<size_t... I>(std::index_sequence<I...>) {
    return std::array<bool, n>{Keep{}(std::get<I>(Table::fields))...};
  }
  (std::make_index_sequence<n>{});
  constexpr size_t count = [&] {
    size_t c = 0;
    for (bool k : kept) c += k ? 1 : 0;
    return c;
  }();
  std::array<size_t, count> out{};
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    if (kept[i]) out[at++] = i;
  }
  return out;
}

template <typename Table>
inline constexpr auto kColumnFields = positions<Table, HasColumn>();

// Every field's JSON key (empty where it has none), in declaration order;
// key_order() leaves out those not written.
template <typename Table>
constexpr auto all_keys() {
  return []<size_t... I>(std::index_sequence<I...>) {
    return std::array<std::string_view, sizeof...(I)>{std::get<I>(Table::fields).key...};
  }
  (std::make_index_sequence<kFieldCount<decltype(Table::fields)>>{});
}

// The fields with a JSON key, in ascending byte order of their keys.
template <typename Table>
constexpr auto key_order() {
  constexpr auto keys = all_keys<Table>();
  auto order = positions<Table, HasKey>();
  for (size_t i = 1; i < order.size(); ++i) {
    for (size_t j = i; j > 0 && keys[order[j]] < keys[order[j - 1]]; --j) {
      std::swap(order[j], order[j - 1]);
    }
  }
  return order;
}

template <typename Table>
constexpr bool keys_distinct() {
  constexpr auto keys = all_keys<Table>();
  constexpr auto order = key_order<Table>();
  for (size_t i = 1; i < order.size(); ++i) {
    if (!(keys[order[i - 1]] < keys[order[i]])) return false;
  }
  return true;
}

template <typename M>
struct ColumnReader;
template <>
struct ColumnReader<int64_t> {
  static int64_t get(const Statement& row, int i) { return row.get_int64(i); }
};
template <>
struct ColumnReader<double> {
  static double get(const Statement& row, int i) { return row.get_double(i); }
};
template <>
struct ColumnReader<bool> {
  static bool get(const Statement& row, int i) { return row.get_bool(i); }
};
template <>
struct ColumnReader<std::string> {
  static std::string get(const Statement& row, int i) { return row.get_text(i); }
};
template <>
struct ColumnReader<std::optional<int64_t>> {
  static std::optional<int64_t> get(const Statement& row, int i) { return row.get_opt_int64(i); }
};
template <>
struct ColumnReader<std::optional<double>> {
  static std::optional<double> get(const Statement& row, int i) { return row.get_opt_double(i); }
};
template <>
struct ColumnReader<std::optional<std::string>> {
  static std::optional<std::string> get(const Statement& row, int i) { return row.get_opt_text(i); }
};
template <>
struct ColumnReader<std::optional<bool>> {
  static std::optional<bool> get(const Statement& row, int i) {
    if (row.is_null(i)) return std::nullopt;
    return row.get_bool(i);
  }
};

// Inlined into each record's mapper and writer, so that the field's constants
// fold and a described record costs what a hand-written one does.
template <typename R, typename F>
[[gnu::always_inline]] inline void read_column(const Statement& row, int column, R& record,
                                               const F& f) {
  using M = typename F::Member;
  if (f.from_column) {
    record.*f.member = f.from_column(row, column);
  } else {
    if constexpr (requires { ColumnReader<M>::get(row, column); }) {
      record.*f.member = ColumnReader<M>::get(row, column);
    }
  }
}

template <typename R, typename F>
[[gnu::always_inline]] inline void bind_member(Statement& st, int parameter, const R& record,
                                               const F& f) {
  const auto& value = record.*f.member;
  if (f.to_column) {
    f.to_column(st, parameter, value);
  } else {
    if constexpr (requires { st.bind(parameter, value); }) st.bind(parameter, value);
  }
}

template <typename R, typename F>
[[gnu::always_inline]] inline void write_member(json::StreamWriter& out, const F& f,
                                                const R& record) {
  out.key(f.key);
  if constexpr (requires { f.member; }) {
    if (f.write) {
      f.write(out, record.*f.member);
    } else {
      if constexpr (requires { out.value(record.*f.member); }) out.value(record.*f.member);
    }
  } else {
    f.write(out, record);
  }
}

template <typename T>
inline constexpr bool kIsOptional = false;
template <typename T>
inline constexpr bool kIsOptional<std::optional<T>> = true;

template <typename R, typename F>
json::Field<R> decoder_field(const F& f, Presences rules) {
  using M = typename F::Member;
  auto member = f.member;
  json::Field<R> out{f.key, f.presence, f.array_default, {}, {}};
  if (rules == Presences::AsWritten && !f.later) {
    out.presence = kIsOptional<M> ? json::Presence::Optional : json::Presence::Required;
    out.array_default = false;
  }
  if (f.read) {
    out.read = [member, reader = f.read](R& r, const Json& v) { r.*member = reader(v); };
  } else {
    // A kind without a reader of its kind names its own (read_by).
    if constexpr (requires(const Json& v) { json::ValueReader<M>::read(v); }) {
      out.read = [member](R& r, const Json& v) { r.*member = json::ValueReader<M>::read(v); };
    }
  }
  if (out.presence == json::Presence::Optional) {
    out.settle = [member](R& r) { r.*member = M{}; };
  } else if (out.presence == json::Presence::Defaulted) {
    M value{};
    if constexpr (!std::is_same_v<FallbackOf<M>, NoFallback>) value = M(f.fallback);
    out.settle = [member, value = std::move(value)](R& r) { r.*member = value; };
  }
  return out;
}

// The position of the field at tuple position `field` in column_names(); the
// count of columns when it has no column.
template <typename Table>
constexpr size_t column_of_field(size_t field) {
  constexpr auto& at = kColumnFields<Table>;
  for (size_t i = 0; i < at.size(); ++i) {
    if (at[i] == field) return i;
  }
  return at.size();
}

constexpr bool is_plain_key(std::string_view key) {
  for (char c : key) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return false;
  }
  return true;
}

// Whether a row of the table can be written as JSON straight from its
// columns: every written field is a column of a plain kind, read and written
// by that kind alone, under a key that needs no escape, and nothing runs after
// a row is mapped.
template <typename Table>
constexpr bool writes_rows_directly() {
  if constexpr (requires(typename Table::Record & r) { Table::finish(r); }) {
    return false;
  } else {
    constexpr auto order = key_order<Table>();
    bool plain = true;
    [&]<size_t... I>(std::index_sequence<I...>) {
      ((plain = plain && column_of_field<Table>(order[I]) < kColumnFields<Table>.size() &&
                is_plain_key(std::get<order[I]>(Table::fields).key) &&
                std::get<order[I]>(Table::fields).from_column == nullptr &&
                std::get<order[I]>(Table::fields).write == nullptr),
       ...);
    }
    (std::make_index_sequence<order.size()>{});
    return plain;
  }
}

template <typename M>
inline constexpr bool kPlainColumnKind =
    std::is_same_v<M, std::string> || std::is_same_v<M, int64_t> || std::is_same_v<M, double> ||
    std::is_same_v<M, bool>;

// The value of column `c` as ColumnReader<M> reads it, written as the stream
// writer writes an M, with no copy of its text.
template <typename M>
[[gnu::always_inline]] inline void write_column_value(json::StreamWriter& out, const Statement& row,
                                                      int c) {
  if constexpr (kIsOptional<M>) {
    if (row.is_null(c)) {
      out.null();
    } else {
      write_column_value<typename M::value_type>(out, row, c);
    }
  } else {
    static_assert(kPlainColumnKind<M>, "a column of a kind the row writer does not know");
    if constexpr (std::is_same_v<M, std::string>) {
      out.value(row.get_text_view(c));
    } else if constexpr (std::is_same_v<M, int64_t>) {
      out.value(row.get_int64(c));
    } else if constexpr (std::is_same_v<M, double>) {
      out.value(row.get_double(c));
    } else {
      out.value(row.get_bool(c));
    }
  }
}

}  // namespace described

// The names of the table's columns, in declaration order.
template <typename Table>
constexpr auto column_names() {
  constexpr auto& at = described::kColumnFields<Table>;
  std::array<std::string_view, at.size()> names{};
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((names[I] = std::get<at[I]>(Table::fields).column), ...);
  }
  (std::make_index_sequence<at.size()>{});
  return names;
}

// The position of a column in column_names(); the count of columns when absent.
template <typename Table>
constexpr size_t column_position(std::string_view name) {
  constexpr auto names = column_names<Table>();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return names.size();
}

// "id, name, kind": the columns every reader of the record selects.
template <typename Table>
const std::string& column_list() {
  static const std::string list = [] {
    std::string out;
    for (std::string_view name : column_names<Table>()) {
      if (!out.empty()) out += ", ";
      out += name;
    }
    return out;
  }();
  return list;
}

// "d.id, d.name, d.kind": the same columns of a table named `alias` in a join.
template <typename Table>
std::string qualified_column_list(std::string_view alias) {
  std::string out;
  for (std::string_view name : column_names<Table>()) {
    if (!out.empty()) out += ", ";
    out.append(alias).append(".").append(name);
  }
  return out;
}

// "SELECT <columns> FROM <table>", for the caller to end with its WHERE and ORDER BY.
template <typename Table>
const std::string& select_from() {
  static const std::string sql =
      "SELECT " + column_list<Table>() + " FROM " + std::string(Table::table);
  return sql;
}

// "INSERT INTO <table> (<columns>) VALUES (?1, ...)": every column from the record.
template <typename Table>
const std::string& insert_sql() {
  static const std::string sql = [] {
    std::string out =
        "INSERT INTO " + std::string(Table::table) + " (" + column_list<Table>() + ") VALUES (";
    const auto marks = sql_placeholders(1, static_cast<int>(column_names<Table>().size()));
    for (size_t i = 0; i < marks.size(); ++i) out += (i ? ", " : "") + marks[i];
    return out + ")";
  }();
  return sql;
}

// The record of the row a statement stands on, its columns selected as
// column_list() lists them from column `first` on (a join selecting several
// records side by side).
template <typename Table>
typename Table::Record read_row_from(const Statement& row, int first) {
  using R = typename Table::Record;
  constexpr auto& at = described::kColumnFields<Table>;
  R record{};
  [&]<size_t... I>(std::index_sequence<I...>) {
    (described::read_column(row, first + static_cast<int>(I), record,
                            std::get<at[I]>(Table::fields)),
     ...);
  }
  (std::make_index_sequence<at.size()>{});
  if constexpr (requires { Table::finish(record); }) Table::finish(record);
  return record;
}

// The same from the first column.
template <typename Table>
typename Table::Record read_row(const Statement& row) {
  return read_row_from<Table>(row, 0);
}

// Binds the record's columns, in column_list() order, to ?first, ?first+1, ...
template <typename Table>
void bind_columns(Statement& st, int first, const typename Table::Record& record) {
  constexpr auto& at = described::kColumnFields<Table>;
  [&]<size_t... I>(std::index_sequence<I...>) {
    (described::bind_member(st, first + static_cast<int>(I), record,
                            std::get<at[I]>(Table::fields)),
     ...);
  }
  (std::make_index_sequence<at.size()>{});
}

// Inserts the record as one row (insert_sql); the new row id.
template <typename Table>
int64_t insert_row(Connection& db, const typename Table::Record& record) {
  Statement st = db.cached(insert_sql<Table>());
  bind_columns<Table>(st, 1, record);
  st.run();
  return db.last_insert_rowid();
}

// The record's canonical JSON object, keys in ascending byte order.
template <typename Table>
void write_json(json::StreamWriter& out, const typename Table::Record& record) {
  static_assert(described::keys_distinct<Table>(), "a JSON key is given twice");
  static constexpr auto order = described::key_order<Table>();
  out.begin_object();
  [&]<size_t... I>(std::index_sequence<I...>) {
    (described::write_member(out, std::get<order[I]>(Table::fields), record), ...);
  }
  (std::make_index_sequence<order.size()>{});
  out.end_object();
}

// The same object written straight from the row a statement stands on, its
// columns selected as column_list() lists them from column `first` on, with
// no record in between: the bytes write_json writes of read_row_from, for
// long lists of plain rows.
template <typename Table>
void write_json_of_row(json::StreamWriter& out, const Statement& row, int first) {
  static_assert(described::keys_distinct<Table>(), "a JSON key is given twice");
  static_assert(described::writes_rows_directly<Table>(),
                "a field of this table is not a plain column: write its records");
  static constexpr auto order = described::key_order<Table>();
  out.begin_object();
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((out.known_key(std::get<order[I]>(Table::fields).key),
      described::write_column_value<
          typename std::remove_cvref_t<decltype(std::get<order[I]>(Table::fields))>::Member>(
          out, row, first + static_cast<int>(described::column_of_field<Table>(order[I])))),
     ...);
  }
  (std::make_index_sequence<order.size()>{});
  out.end_object();
}

// The same object as a tree.
template <typename Table>
Json to_json(const typename Table::Record& record) {
  return json::tree_of(record, write_json<Table>);
}

// The record's decoder: its decoded fields in declaration order.
template <typename Table>
const json::RecordDescriptor<typename Table::Record>& decoder() {
  using R = typename Table::Record;
  static const json::RecordDescriptor<R> d = [] {
    json::RecordDescriptor<R> out{std::string(Table::decoded_as), json::UnknownMembers::Refuse, {}};
    if constexpr (requires { Table::unknown; }) out.unknown = Table::unknown;
    constexpr Presences rules = described::presences_of<Table>();
    constexpr auto at = described::positions<Table, described::IsDecoded<rules>>();
    [&]<size_t... I>(std::index_sequence<I...>) {
      (out.fields.push_back(described::decoder_field<R>(std::get<at[I]>(Table::fields), rules)),
       ...);
    }
    (std::make_index_sequence<at.size()>{});
    return out;
  }();
  return d;
}

}  // namespace loomaris::db
