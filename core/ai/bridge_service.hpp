// The web bridge's requests to the maker's service: take one web-studio job
// (claim), return its outcome (complete), tell the service that a job was
// stopped on this PC, and ask which open jobs were cancelled on the web. Each
// is one JSON POST through the service transport; every body opens with the
// installation's credentials and names this machine.
//
// These calls wait on the network: a caller never holds the core lock across
// one. They touch no local state.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "frame/core_state.hpp"
#include "service/service_auth.hpp"
#include "service/transport.hpp"

namespace loomaris::ai {

// What every bridge request is sent with.
struct BridgeLink {
  std::shared_ptr<service::ServiceTransport> transport;
  std::string base_url;  // the service's base address; each path is appended to it
  service::ServiceCredentials credentials;
  std::string machine_id;
};

// Under the core lock: the link of this workspace when the core has a service
// transport (the machine id made when there is none yet), none otherwise.
// Fails as get_or_create_machine_id does.
std::optional<BridgeLink> bridge_link(CoreState& core);

// One web-studio job as the claim handed it out. The optional texts are
// present only when their member is a text that is not blank, trimmed.
struct BridgeClaim {
  Json id;  // the web job id, any JSON value, as the service gave it
  std::string prompt;
  std::optional<std::string> kind;
  std::optional<std::string> instruction;
  std::optional<std::string> pack_name;
  std::optional<std::string> garment;
  std::optional<Json> settings;  // only an object
  std::optional<std::string> fabric;
  std::optional<Json> gsm;  // any value but null
  std::optional<std::string> composition;
};

// Reads a claim reply: none for 204, a blank 2xx body, a body that is not an
// object, or one whose "job" is missing or null; Protocol failures for a body
// that does not parse ("unparseable bridge claim body: ..."), a job without
// "id" ("bridge job has no id") and a brief without a prompt ("bridge brief
// has no prompt"); other statuses through service_error.
service::ServiceResult<std::optional<BridgeClaim>> read_bridge_claim(
    const service::ServiceReply& reply);

// POST /api/bridge/claim: one web job for this PC, or none.
service::ServiceResult<std::optional<BridgeClaim>> claim_bridge_job(const BridgeLink& link);

// The outcome a completion carries: the picture as a data URL, or an error text.
struct BridgeOutcome {
  enum class Kind { Result, Error };
  Kind kind = Kind::Error;
  std::string text;
};

// POST /api/bridge/complete with "job_id" and "result" or "error". Accepted
// on any 2xx status whatever the body; otherwise the service's error.
std::optional<service::ServiceError> complete_bridge_job(const BridgeLink& link,
                                                         const Json& web_job_id,
                                                         const BridgeOutcome& outcome);

// The sentence a web job stopped on this PC is reported with.
inline constexpr const char* kBridgeStoppedHere =
    "This design was stopped on the PC running Loomaris, so no image was delivered.";

// POST /api/bridge/complete with "cancelled": true and kBridgeStoppedHere as
// "error". Accepted on any 2xx status; otherwise the service's error.
std::optional<service::ServiceError> report_bridge_cancel(const BridgeLink& link,
                                                          const Json& web_job_id);

// POST /api/bridge/cancel-check with the web job ids: the parsed reply of a
// 2xx answer; the transport's failure, the service's error, or a Protocol
// failure for a body that does not parse otherwise.
service::ServiceResult<Json> check_bridge_cancels(const BridgeLink& link,
                                                  const std::vector<Json>& web_job_ids);

}  // namespace loomaris::ai
