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

// The column list every vendor read uses, in the order map_vendors_row reads it.
inline constexpr const char* kVendorColumns =
    "id, name, kind, stage, blacklisted, created_at, source, service_id, city, country, "
    "capabilities, capacity, sample_cost, rate, pay_basis, synced_at";

// The stage the directory sync gives a vendor it no longer lists.
inline constexpr std::string_view kStageUnlisted = "unlisted";

// A row read with kVendorColumns. A column of another stored type (text in an
// integer column, NULL in a required one) throws the database error.
Vendor map_vendors_row(const db::Statement& row);
// The vendor with that id, unlisted ones included; none when there is no row.
std::optional<Vendor> load_vendor(db::Connection& db, int64_t id);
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
