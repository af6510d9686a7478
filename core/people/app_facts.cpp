/*
 * Serves the built-in country pack and a machine identifier kept in the workspace's settings, and
 * joins both into the reply about the application. handle_get_meta fetches the identifier first,
 * so the first request on a new workspace also writes to the database. Later calls find the stored
 * value and return it without opening a transaction.
 */
#include "people/app_facts.hpp"

#include <unistd.h>

#include <chrono>

#include "base/digest.hpp"
#include "db/sqlite.hpp"
#include "frame/settings.hpp"
#include "json/strict_reader.hpp"
#include "text/number_text.hpp"

namespace loomaris::people {

namespace {

// Members in ascending key order at every level; the arrays keep their order.
constexpr std::string_view kCountryPack =
    R"PACK({"country_code":"BD","country_name":"Bangladesh","currency":{"code":"BDT","decimals":0,"grouping":"international","lakh_shorthand":false,"symbol":"৳"},"edition_name":"Bangladesh Edition","holidays":{"entries":["Eid-ul-Fitr","Eid-ul-Adha","Durga Puja","Pohela Boishakh","Victory Day","Independence Day","International Mother Language Day"],"note":"Religious holiday dates shift every year — the owner confirms dates per year in Settings; the pack ships names and rules, never hard-coded dates."},"labelling":{"care_label_required":true,"country_of_origin":"Made in Bangladesh","fibre_content_required":true},"languages":["en","bn"],"payment_rails":["bKash","Nagad","Bank transfer","Cash"],"season_calendar":[{"kind":"Eid","label":"Eid-ul-Fitr collection"},{"kind":"Eid","label":"Eid-ul-Adha collection"},{"kind":"Winter","label":"Winter collection"},{"kind":"SS","label":"Summer collection"}],"size_ratio_defaults":{"kids_ages":1,"letter_sizes":{"L":3,"M":3,"S":2,"XL":2,"XXL":1},"other_labels":1},"tax":{"note":"Default only — the owner edits this for their own registration status.","vat_pct":15},"units":{"dual_unit":"cm","measurement":"in","weight":"kg"}})PACK";

}  // namespace

// The view refers to a constant that lives as long as the program, so callers may keep it without
// a copy.
std::string_view country_pack_text() {
  return kCountryPack;
}

std::string get_or_create_machine_id(CoreState& core) {
  // The common case: an identifier that already exists is returned without taking the write lock.
  if (std::optional<std::string> stored = settings::read_text(core.db, settings::kMachineId)) {
    return std::move(*stored);
  }
  // Two programs may open a new workspace at once: the id is looked for again
  // under the write lock, so the later one reads the first one's id.
  db::Transaction tx(core.db);
  if (std::optional<std::string> stored = settings::read_text(core.db, settings::kMachineId)) {
    return std::move(*stored);
  }

  auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  int64_t nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
  // A system clock set before 1970 gives a negative count, which is replaced by 0.
  if (nanos < 0) nanos = 0;
  // The process id keeps the sources apart when two processes read the same clock value.
  std::string source = "loomaris-machine:" + text::int_to_text(nanos) + ":" +
                       text::int_to_text(static_cast<int64_t>(getpid()));
  std::string hex = sha256_hex(source);
  std::string digits;
  // Takes the first 12 hex digits in upper case, so a digest starting 3fa9c07be41d gives
  // LMR-3FA9-C07B-E41D.
  for (size_t i = 0; i < 12; ++i) {
    char c = hex[i];
    digits += (c >= 'a' && c <= 'f') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  std::string id =
      "LMR-" + digits.substr(0, 4) + "-" + digits.substr(4, 4) + "-" + digits.substr(8, 4);
  settings::write_text(core.db, settings::kMachineId, id);
  // The identifier is returned only after the commit, so a caller doesn't receive one that was not
  // stored.
  tx.commit();
  return id;
}

ApiReply handle_get_meta(CoreState& core) {
  std::string machine_id = get_or_create_machine_id(core);
  Json pack = json::parse_strict(kCountryPack);
  // A missing key becomes null instead of an error, so the reply keeps the same members whatever
  // the pack holds.
  auto member = [](const Json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? Json(nullptr) : *it;
  };
  Json country = Json::object();
  // Only these members are passed on; the rest of the pack, such as holidays and payment rails,
  // stays out of the reply. A new member must be named here to appear.
  for (const char* key :
       {"country_code", "country_name", "edition_name", "currency", "languages", "units"}) {
    country[key] = member(pack, key);
  }
  Json tax = member(pack, "tax");
  // The type is checked first, since a pack without a tax object would leave a null here to search
  // in.
  country["vat_pct"] = tax.is_object() ? member(tax, "vat_pct") : Json(nullptr);
  Json out = Json::object();
  out["app"] = "Loomaris";
  out["api_version"] = "v1";
  out["country"] = std::move(country);
  out["machine_id"] = std::move(machine_id);
  return ok_reply(std::move(out));
}

}  // namespace loomaris::people
