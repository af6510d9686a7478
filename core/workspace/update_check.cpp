/*
 * Finds out whether a newer installer can be downloaded by asking the host for guessed version
 * numbers, and remembers the outcome in the settings. run_update_check works in three steps: under
 * the lock it applies the throttle and records the attempt, without the lock it probes, and under
 * the lock again it stores the result. build_update_state turns the stored settings into the
 * reply, both after a check and for a plain GET, which sends no probes.
 */
#include "workspace/update_check.hpp"

#include <limits>

#include "base/core_error.hpp"
#include "frame/settings.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"
#include "workspace/file_walk.hpp"
#include "workspace/restore_files.hpp"

#ifndef LOOMARIS_DOWNLOAD_HOST
// A build can define another host; this is the value when it does not.
#define LOOMARIS_DOWNLOAD_HOST "downloads.loomaris.invalid"
#endif

namespace loomaris::workspace {

namespace {

// Six hours between attempts that are not forced.
constexpr int64_t kThrottleSecs = 21'600;
// The highest patch number tried in a run, which bounds the requests of one check.
constexpr uint64_t kLastPatch = 50;

// A part of a version: an optional "+", then digits only, within 64 bits.
std::optional<uint64_t> parse_part(std::string_view part) {
  return text::parse_u64(part, true);
}

}  // namespace

std::string version_text(const VersionTriple& v) {
  return text::uint_to_text(v.major) + "." + text::uint_to_text(v.minor) + "." +
         text::uint_to_text(v.patch);
}

std::optional<VersionTriple> parse_version_numbers(std::string_view raw) {
  std::string_view t = text::trim_unicode_ws(raw);
  while (!t.empty() && t.front() == 'v') t.remove_prefix(1);
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    size_t dot = t.find('.', start);
    // The last part has no dot after it and runs to the end of the text.
    parts.push_back(t.substr(start, dot == std::string_view::npos ? t.npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
  VersionTriple v;
  std::optional<uint64_t> major = parse_part(parts[0]), minor = parse_part(parts[1]);
  if (!major || !minor) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  if (parts.size() == 3) {
    std::optional<uint64_t> patch = parse_part(parts[2]);
    if (!patch) return std::nullopt;
    v.patch = *patch;
  }
  return v;
}

std::string installer_url(const VersionTriple& v) {
  return std::string("https://") + LOOMARIS_DOWNLOAD_HOST + "/Loomaris-Setup-" + version_text(v) +
         ".exe";
}

// Both ends are included, and a first above last gives an empty list.
std::vector<VersionTriple> collect_indexed_pairs(uint64_t major, uint64_t minor, uint64_t first,
                                                 uint64_t last) {
  std::vector<VersionTriple> out;
  for (uint64_t p = first; p <= last; ++p) {
    out.push_back({major, minor, p});
    // At the largest value ++p would wrap to 0 and the loop would never end.
    if (p == std::numeric_limits<uint64_t>::max()) break;
  }
  return out;
}

// Any status but 200 is Missing, a server error included; Unreachable means that no status came
// back. The caller depends on the difference: Missing ends one run of candidates, Unreachable the
// whole check.
ProbeOutcome probe_installer_url(service::ServiceTransport* transport,
                                 const VersionTriple& version) {
  if (!transport) return ProbeOutcome::Unreachable;
  service::ServiceResult<uint16_t> reply = transport->head(installer_url(version));
  if (const uint16_t* status = std::get_if<uint16_t>(&reply)) {
    return *status == 200 ? ProbeOutcome::Found : ProbeOutcome::Missing;
  }
  return ProbeOutcome::Unreachable;
}

Json build_update_state(db::Connection& db, const std::string& current) {
  const std::optional<VersionTriple> parsed = parse_version_numbers(current);
  const std::optional<std::string> stored_current =
      settings::read_text(db, settings::kUpdateCurrent);
  const std::optional<std::string> stored_available =
      settings::read_text(db, settings::kUpdateAvailable);
  const std::optional<std::string> last_ok = settings::read_text(db, settings::kUpdateLastOkAt);
  std::optional<VersionTriple> available;
  // A stored result counts only for the version text it was found for, so what was found for 1.4.0
  // is not offered once 1.4.1 is running.
  if (stored_current && *stored_current == current && stored_available) {
    available = parse_version_numbers(*stored_available);
  }
  Json state = {{"available", nullptr},
                {"current", current},
                {"download_url", nullptr},
                {"last_checked_at", last_ok ? Json(*last_ok) : Json(nullptr)},
                {"status", "unknown"}};
  // A version that cannot be read cannot be compared, so its status stays "unknown".
  if (!parsed) return state;
  // Compared as numbers, major first, then minor, then patch: 1.10.0 is newer than 1.9.9.
  if (available && *available > *parsed) {
    state["status"] = "update_available";
    state["available"] = version_text(*available);
    state["download_url"] = installer_url(*available);
  } else if (last_ok) {
    state["status"] = "up_to_date";
  }
  return state;
}

namespace {

// The newest installer found after `current`, or none when every run is
// empty; a host that cannot be asked, or a budget used up, gives up instead.
struct ProbeResult {
  bool gave_up = false;
  std::optional<VersionTriple> newest;
};

ProbeResult probe_newer_installers(service::ServiceTransport* transport, const VersionTriple& v,
                                   const UpdateProbeBudget& budget) {
  // For 1.4.2 the runs are 1.4.3 to 1.4.50, then 1.5.0 to 1.5.50 and so on up to minor 10, then
  // 2.0.0 and 3.0.0 onwards, each up to patch 50.
  std::vector<std::vector<VersionTriple>> runs;
  // The test also keeps patch + 1 from wrapping to 0 for the largest patch number.
  runs.push_back(v.patch >= kLastPatch
                     ? std::vector<VersionTriple>{}
                     : collect_indexed_pairs(v.major, v.minor, v.patch + 1, kLastPatch));
  for (uint64_t i = 1; i <= 6; ++i)
    runs.push_back(collect_indexed_pairs(v.major, v.minor + i, 0, kLastPatch));
  runs.push_back(collect_indexed_pairs(v.major + 1, 0, 0, kLastPatch));
  runs.push_back(collect_indexed_pairs(v.major + 2, 0, 0, kLastPatch));

  const auto deadline = budget.clock() + budget.total;
  ProbeResult result;
  for (const std::vector<VersionTriple>& run : runs) {
    for (const VersionTriple& candidate : run) {
      // Looked at before each probe, so a probe under way is not cut short. Giving up drops what
      // was found so far: a partial search does not count as a result.
      if (budget.clock() >= deadline) return {true, std::nullopt};
      ProbeOutcome outcome = probe_installer_url(transport, candidate);
      if (outcome == ProbeOutcome::Unreachable) return {true, std::nullopt};
      // A run ends at its first gap: without 1.5.0, 1.5.1 is not asked for and the search goes on
      // with 1.6.0.
      if (outcome == ProbeOutcome::Missing) break;
      // The runs and their candidates ascend, so the last one found is the newest.
      result.newest = candidate;
    }
  }
  return result;
}

}  // namespace

Json run_update_check(SharedCore& shared, const std::string& version, bool force,
                      const UpdateProbeBudget& budget) {
  const std::optional<VersionTriple> current = parse_version_numbers(version);
  // Under the lock: the throttle, the attempt and a handle on the transport.
  std::optional<Json> settled;
  std::shared_ptr<service::ServiceTransport> transport;
  shared.with_write_transaction([&](CoreState& core) {
    if (current) {
      const int64_t now = unix_now_secs();
      const int64_t last_attempt = settings::read_integer(core.db, settings::kUpdateLastAttemptAt);
      // now - last < throttle, written so that no stored value can overflow it.
      if (force || last_attempt <= now - kThrottleSecs) {
        // Recorded before the probes, so a check that fails is throttled as well, and an unforced
        // request arriving during the probes gets the stored state instead of starting its own.
        settings::write_integer(core.db, settings::kUpdateLastAttemptAt, now);
        // The shared pointer keeps the transport alive through the probes, which run outside the
        // lock.
        transport = core.service;
        return;
      }
    }
    // Reached when the version cannot be read or the last attempt is too recent.
    settled = build_update_state(core.db, version);
  });
  // Past this point the version was readable, so current holds a value.
  if (settled) return std::move(*settled);

  // Without the lock: the probes, so that other requests go on meanwhile.
  ProbeResult probed = probe_newer_installers(transport.get(), *current, budget);

  // Under the lock again: the outcome, unless the host could not be asked.
  return shared.with_write_transaction([&](CoreState& core) {
    // After giving up, the earlier outcome stays in the settings and is what the reply shows.
    if (!probed.gave_up) {
      settings::write_text(core.db, settings::kUpdateAvailable,
                           probed.newest ? version_text(*probed.newest) : "");
      settings::write_text(core.db, settings::kUpdateCurrent, version);
      settings::write_text(core.db, settings::kUpdateLastOkAt, now_iso8601());
    }
    return build_update_state(core.db, version);
  });
}

// A missing, blank or non-text app_version leaves "unknown", which does not parse, so no probe is
// sent. A force that is not a boolean is ignored.
ApiReply handle_post_updates_check(SharedCore& shared, const std::optional<Json>& body) {
  std::string version = "unknown";
  bool force = false;
  if (body) {
    if (!body->is_object()) throw validation_refusal("request body must be a JSON object");
    auto it = body->find("app_version");
    if (it != body->end() && it->is_string() &&
        !text::is_blank(it->get_ref<const std::string&>())) {
      version = it->get<std::string>();
    }
    auto f = body->find("force");
    if (f != body->end() && f->is_boolean()) force = f->get<bool>();
  }
  return ok_reply(run_update_check(shared, version, force));
}

ApiReply handle_get_updates(CoreState& core, std::string_view raw_query) {
  std::string version;
  size_t start = 0;
  // start may equal the size after a trailing "&"; the last part is then empty.
  while (start <= raw_query.size()) {
    size_t amp = raw_query.find('&', start);
    std::string_view part =
        raw_query.substr(start, amp == std::string_view::npos ? raw_query.npos : amp - start);
    if (part.rfind("app_version=", 0) == 0) {
      // 12 is the length of "app_version="; the first such parameter wins.
      version = std::string(part.substr(12));
      break;
    }
    if (amp == std::string_view::npos) break;
    start = amp + 1;
  }
  return ok_reply(build_update_state(core.db, version));
}

}  // namespace loomaris::workspace
