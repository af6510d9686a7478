// The update check: bodiless HEAD probes for installer files of candidate
// versions on the maker's download host, the outcome kept in the update.* settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/api_reply.hpp"
#include "base/json_value.hpp"
#include "db/sqlite.hpp"
#include "frame/core_state.hpp"
#include "service/transport.hpp"

namespace loomaris::workspace {

struct VersionTriple {
  uint64_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const VersionTriple&) const = default;
};

std::string version_text(const VersionTriple& v);
std::optional<VersionTriple> parse_version_numbers(std::string_view text);
// "https://{host}/Loomaris-Setup-{version}.exe"
std::string installer_url(const VersionTriple& v);
std::vector<VersionTriple> collect_indexed_pairs(uint64_t major, uint64_t minor,
                                                 uint64_t first_patch, uint64_t last_patch);

enum class ProbeOutcome { Found, Missing, Unreachable };
ProbeOutcome probe_installer_url(service::ServiceTransport* transport,
                                 const VersionTriple& version);

// The reply object for the running version text.
Json build_update_state(db::Connection& db, const std::string& current);

// How long the probes of one check may take together, and the clock that
// measures it: past it the check gives up as if the host were unreachable.
struct UpdateProbeBudget {
  std::chrono::milliseconds total{30'000};
  std::function<std::chrono::steady_clock::time_point()> clock = [] {
    return std::chrono::steady_clock::now();
  };
};

// The check behind POST /updates/check, after the body is read. It holds the
// core lock only to read and to write the settings, never across the probes.
Json run_update_check(SharedCore& shared, const std::string& version, bool force,
                      const UpdateProbeBudget& budget = {});

// POST /updates/check — no guard — 400 body not an object.
ApiReply handle_post_updates_check(SharedCore& shared, const std::optional<Json>& body);
// GET /updates?app_version= — no guard — no refusals.
ApiReply handle_get_updates(CoreState& core, std::string_view raw_query);

}  // namespace loomaris::workspace
