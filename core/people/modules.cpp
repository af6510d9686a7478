/*
 * Keeps an on/off switch per module in the module_settings table and refuses changing requests to
 * a module that is off. The fixed table kModules ties the area name a handler passes to
 * require_module_on to the key stored in the database and the name shown in the refusal. The
 * toggle handler writes the switch and answers with the same list as the GET handler.
 */
#include "people/modules.hpp"

#include <array>
#include <string>

#include "base/request_readers.hpp"
#include "json/stored_json.hpp"
#include "people/user.hpp"

namespace loomaris::people {

namespace {

// Area and key can differ: handlers ask for "social" while the stored row and the toggle request
// use "social-media".
struct Module {
  std::string_view area;
  std::string_view key;
  // What the screens call it; a refusal names the module so.
  std::string_view name;
};

// In the order the module list shows them.
constexpr std::array<Module, 7> kModules = {{
    {"marketing", "marketing", "Marketing"},
    {"social", "social-media", "Social Media"},
    {"orders", "orders-sales", "Orders & Sales"},
    {"production", "production", "Production"},
    {"vendors", "vendor-programme", "Vendor Programme"},
    {"team-hiring", "team-hiring", "Team & Hiring"},
    {"rnd", "rnd-lab", "R&D Lab"},
}};

// Compares keys, not areas, so toggling "social" is refused as an unknown module.
bool is_module_key(std::string_view key) {
  for (const Module& module : kModules) {
    if (module.key == key) return true;
  }
  return false;
}

}  // namespace

// A module without a row counts as switched on, so the table needs no rows until something is
// toggled.
bool read_module_switched_off(db::Connection& db, std::string_view module_key) {
  db::Statement st = db.cached("SELECT switched_off FROM module_settings WHERE key = ?1");
  st.bind(1, module_key);
  if (!st.step()) return false;
  return st.get_int64(0) != 0;
}

void require_module_on(CoreState& core, std::string_view area) {
  for (const Module& module : kModules) {
    if (module.area != area) continue;
    if (read_module_switched_off(core.db, module.key)) {
      throw CoreError::refusal(
          CoreErrorKind::Forbidden,
          std::string(module.name) +
              " is switched off for this workspace. Switch it back on from the "
              "Modules screen — your data is kept, and switching off is not a "
              "cancellation.",
          "module_switched_off");
    }
    // Areas are unique in kModules, so the search ends at the first match.
    return;
  }
}

ApiReply handle_get_modules(CoreState& core) {
  Json list = Json::array();
  for (const Module& module : kModules) {
    bool off = read_module_switched_off(core.db, module.key);
    Json item = Json::object();
    item["key"] = std::string(module.key);
    item["switched_off"] = off;
    item["state"] = off ? "module_switched_off" : "active";
    list.push_back(std::move(item));
  }
  Json out = Json::object();
  out["modules"] = std::move(list);
  return ok_reply(std::move(out));
}

// The body and the actor are checked before the key, so a named user who is not the CEO gets the
// 403 even for an unknown module.
ApiReply handle_post_modules_toggle(CoreState& core, std::string_view key,
                                    std::optional<Json> body) {
  const Json& object = require_body_object(body);
  if (auto actor = json::get_i64(object, "actor_id")) {
    auto user = get_user(core.db, *actor);
    if (!user) throw CoreError::not_found("user", *actor);
    if (!user->is_ceo || user->disabled) {
      throw CoreError::refusal(CoreErrorKind::Forbidden,
                               "switching a module on or off is the CEO's action");
    }
  }
  auto off_it = object.find("off");
  // Only the JSON boolean true switches a module off; a missing "off", or a value such as 1,
  // switches it on.
  bool off = off_it != object.end() && off_it->is_boolean() && off_it->get<bool>();
  if (!is_module_key(key)) {
    throw CoreError::refusal(CoreErrorKind::NotFound, "unknown module: " + std::string(key));
  }
  // The upsert creates the row at the first toggle and overwrites it later, so repeating a request
  // leaves the same state.
  core.db.execute(
      "INSERT INTO module_settings (key, switched_off) VALUES (?1, ?2) "
      "ON CONFLICT(key) DO UPDATE SET switched_off = excluded.switched_off",
      key, int64_t{off ? 1 : 0});
  return handle_get_modules(core);
}

}  // namespace loomaris::people
