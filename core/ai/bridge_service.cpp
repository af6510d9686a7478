/*
 * Each request here starts from the same credentials and machine name, goes out as one POST, and
 * comes back as a value or a ServiceError. bridge_link has to come first, under the core lock,
 * because it reads core state; the calls after it work from the link alone, so the lock can be let
 * go. A transport failure is handed on before any status is read. Completions and cancel reports
 * then need only the status, while a claim and a cancel check also read the body.
 */
#include "ai/bridge_service.hpp"

#include "json/strict_reader.hpp"
#include "people/app_facts.hpp"
#include "service/service_error.hpp"
#include "service/service_reply.hpp"
#include "text/unicode.hpp"

namespace loomaris::ai {

namespace {

using service::ServiceError;
using service::ServiceReply;
using service::ServiceResult;

bool is_success(uint16_t status) {
  return status >= 200 && status <= 299;
}

// The auth object with "machine_id" added: the start of every request body.
Json request_body(const BridgeLink& link) {
  // A new body for each call, so a caller can add its own members without touching the link.
  Json body = service::service_auth_body(link.credentials.token, link.credentials.licence_key);
  body["machine_id"] = link.machine_id;
  return body;
}

ServiceResult<ServiceReply> post(const BridgeLink& link, const char* path, const Json& body) {
  return link.transport->post_json(link.base_url + path, body);
}

// Accepted on any 2xx status, whatever the body says.
std::optional<ServiceError> accepted_or_error(const ServiceResult<ServiceReply>& answer) {
  // A transport failure carries no reply, so it has to leave here: std::get below would throw on
  // it.
  if (const auto* failure = std::get_if<ServiceError>(&answer)) return *failure;
  const ServiceReply& reply = std::get<ServiceReply>(answer);
  if (is_success(reply.status)) return std::nullopt;
  return service::service_error(reply.status, reply.body);
}

// The member when it is a text that is not blank, trimmed.
std::optional<std::string> trimmed_text(const Json& object, const char* key) {
  // A null value stops here too, which is how a claim without a brief ends as the "no prompt"
  // failure.
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  std::string_view trimmed = text::trim_unicode_ws(it->get_ref<const std::string&>());
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

}  // namespace

std::optional<BridgeLink> bridge_link(CoreState& core) {
  std::optional<service::ServiceConnection> connection = service::service_connection(core);
  if (!connection) return std::nullopt;
  // Braced members are evaluated in order, so the machine id is asked for last, and only when
  // there is a connection to use it.
  return BridgeLink{std::move(connection->context.transport),
                    std::move(connection->context.base_url), std::move(connection->credentials),
                    people::get_or_create_machine_id(core)};
}

ServiceResult<std::optional<BridgeClaim>> read_bridge_claim(const ServiceReply& reply) {
  if (reply.status == 204) return std::nullopt;
  // Tested before parsing, since an empty body is not JSON and would turn "no job" into a protocol
  // failure. A blank 200 means no job; a blank 500 is still the service's error.
  if (text::is_blank(reply.body)) {
    if (is_success(reply.status)) return std::nullopt;
    return service::service_error(reply.status, reply.body);
  }
  if (!is_success(reply.status)) return service::service_error(reply.status, reply.body);
  std::string reason;
  std::optional<Json> parsed = json::try_parse_strict(reply.body, &reason);
  if (!parsed) return ServiceError::protocol("unparseable bridge claim body: " + reason);
  // An answer such as [] means no job, but once "job" holds something other than null it must be
  // usable: {"job": 5} is a failure, not an empty claim.
  if (!parsed->is_object()) return std::nullopt;
  auto job = parsed->find("job");
  if (job == parsed->end() || job->is_null()) return std::nullopt;
  if (!job->is_object() || !job->contains("id")) {
    return ServiceError::protocol("bridge job has no id");
  }
  auto brief_member = job->find("brief");
  // A missing brief becomes null, so the one prompt check below covers both a missing and a
  // malformed brief.
  const Json brief = brief_member == job->end() ? Json() : *brief_member;
  std::optional<std::string> prompt = trimmed_text(brief, "prompt");
  if (!prompt) return ServiceError::protocol("bridge brief has no prompt");

  BridgeClaim claim;
  claim.id = (*job)["id"];
  claim.prompt = std::move(*prompt);
  claim.kind = trimmed_text(brief, "kind");
  claim.instruction = trimmed_text(brief, "instruction");
  claim.pack_name = trimmed_text(brief, "pack_name");
  claim.garment = trimmed_text(brief, "garment");
  // The prompt was found, so brief is an object from here on and needs no further type check.
  if (auto s = brief.find("settings"); s != brief.end() && s->is_object()) claim.settings = *s;
  claim.fabric = trimmed_text(brief, "fabric");
  // Kept as sent, so 180 and "180" stay different values for whoever reads the claim.
  if (auto g = brief.find("gsm"); g != brief.end() && !g->is_null()) claim.gsm = *g;
  claim.composition = trimmed_text(brief, "composition");
  return claim;
}

ServiceResult<std::optional<BridgeClaim>> claim_bridge_job(const BridgeLink& link) {
  ServiceResult<ServiceReply> answer = post(link, "/api/bridge/claim", request_body(link));
  if (const auto* failure = std::get_if<ServiceError>(&answer)) return *failure;
  return read_bridge_claim(std::get<ServiceReply>(answer));
}

std::optional<ServiceError> complete_bridge_job(const BridgeLink& link, const Json& web_job_id,
                                                const BridgeOutcome& outcome) {
  Json body = request_body(link);
  body["job_id"] = web_job_id;
  // One member or the other is written, never both, so the text of an error cannot arrive as a
  // picture.
  body[outcome.kind == BridgeOutcome::Kind::Result ? "result" : "error"] = outcome.text;
  return accepted_or_error(post(link, "/api/bridge/complete", body));
}

std::optional<ServiceError> report_bridge_cancel(const BridgeLink& link, const Json& web_job_id) {
  Json body = request_body(link);
  body["job_id"] = web_job_id;
  body["cancelled"] = true;
  body["error"] = kBridgeStoppedHere;
  return accepted_or_error(post(link, "/api/bridge/complete", body));
}

ServiceResult<Json> check_bridge_cancels(const BridgeLink& link,
                                         const std::vector<Json>& web_job_ids) {
  Json body = request_body(link);
  // The ids always travel as an array, even a single one; an empty list is still sent, as [].
  body["job_ids"] = Json(web_job_ids);
  ServiceResult<ServiceReply> answer = post(link, "/api/bridge/cancel-check", body);
  if (const auto* failure = std::get_if<ServiceError>(&answer)) return *failure;
  const ServiceReply& reply = std::get<ServiceReply>(answer);
  return service::parse_service_success(reply.status, reply.body);
}

}  // namespace loomaris::ai
