// Vendors: the record that quotation packets, dispatch and production read,
// its reader and JSON form, the vendor list, and the /vendors handlers.
//
// A vendor is made here by hand (source 'local') or comes from the maker's
// vendor directory (source 'service'). No operation deletes a vendor; one that
// leaves the directory is marked 'unlisted', drops out of the list and stays
// loadable by id, so what already names it keeps working.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/record_table.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "json/stream_writer.hpp"

namespace loomaris::vendors {

struct Vendor {
  int64_t id = 0;
  std::string name;
  std::optional<std::string> kind;
  std::string stage;
  bool blacklisted = false;
  std::string created_at;
  std::string source;
  std::optional<int64_t> service_id;
  std::optional<std::string> city;
  std::optional<std::string> country;
  std::optional<std::string> capabilities;
  std::optional<std::string> capacity;
  std::optional<int64_t> sample_cost;
  std::optional<std::string> rate;
  std::optional<std::string> pay_basis;
  std::optional<std::string> synced_at;
};

// The vendors table: its columns, row mapper and JSON object (sixteen keys).
// A column of another stored type (text in an integer column, NULL in a
// required one) throws the database error.
struct VendorTable {
  using Record = Vendor;
  static constexpr std::string_view table = "vendors";
  static constexpr auto fields = std::tuple{
      db::field("id", &Vendor::id),
      db::field("name", &Vendor::name),
      db::field("kind", &Vendor::kind),
      db::field("stage", &Vendor::stage),
      db::field("blacklisted", &Vendor::blacklisted),
      db::field("created_at", &Vendor::created_at),
      db::field("source", &Vendor::source),
      db::field("service_id", &Vendor::service_id),
      db::field("city", &Vendor::city),
      db::field("country", &Vendor::country),
      db::field("capabilities", &Vendor::capabilities),
      db::field("capacity", &Vendor::capacity),
      db::field("sample_cost", &Vendor::sample_cost),
      db::field("rate", &Vendor::rate),
      db::field("pay_basis", &Vendor::pay_basis),
      db::field("synced_at", &Vendor::synced_at),
  };
};

// The stage the directory sync gives a vendor it no longer lists.
inline constexpr std::string_view kStageUnlisted = "unlisted";

// The vendor with that id, unlisted ones included; none when there is no row.
std::optional<Vendor> load_vendor(db::Connection& db, int64_t id);
// Whether a vendor has the id, unlisted ones included.
bool vendor_exists(db::Connection& db, int64_t id);
// Every vendor that is not unlisted, by name in byte order.
std::vector<Vendor> list_vendors(db::Connection& db);

// The vendor's JSON object (sixteen keys); serialize_vendor is its tree.
void write_vendor(json::StreamWriter& out, const Vendor& vendor);
Json serialize_vendor(const Vendor& vendor);

// POST /vendors — the vendors module gate — 400 body, name; 403 module switched off.
ApiReply handle_post_vendors(CoreState& core, const std::optional<Json>& body);
// GET /vendors — no guard — no refusals.
ApiReply handle_get_vendors(CoreState& core);

}  // namespace loomaris::vendors
