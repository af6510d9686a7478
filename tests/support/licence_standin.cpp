#include "support/licence_standin.hpp"

namespace loomaris::testing {

LicenceStandin::LicenceStandin() : server_("licence_service.py") {}

std::shared_ptr<service::ServiceTransport> LicenceStandin::transport(
    service::HttpTransportLimits limits) const {
  return std::make_shared<service::RebasedTransport>(server_.base, limits);
}

void LicenceStandin::script(const std::string& endpoint, const Json& steps) const {
  control_request(server_.base, "/control/script", Json{{endpoint, steps}});
}

void LicenceStandin::directory(const Json& vendors) const {
  control_request(server_.base, "/control/directory", Json{{"vendors", vendors}});
}

void LicenceStandin::move_job(int64_t job_id, const Json& change) const {
  Json body = change;
  // Set after the copy, so job_id wins over an "id" already in the change.
  body["id"] = job_id;
  control_request(server_.base, "/control/job", body);
}

void LicenceStandin::vendor_message(int64_t job_id, const std::string& body) const {
  control_request(server_.base, "/control/vendor-message",
                  Json{{"job_id", job_id}, {"body", body}});
}

std::vector<Json> LicenceStandin::requests() const {
  return control_request(server_.base, "/control/log", std::nullopt)["requests"]
      .get<std::vector<Json>>();
}

// Filters a newly fetched log by exact path, keeping the log's order.
std::vector<Json> LicenceStandin::requests_to(const std::string& path) const {
  std::vector<Json> out;
  for (const Json& request : requests()) {
    if (request["path"] == path) out.push_back(request);
  }
  return out;
}

std::vector<Json> LicenceStandin::jobs() const {
  return control_request(server_.base, "/control/jobs", std::nullopt)["jobs"]
      .get<std::vector<Json>>();
}

void LicenceStandin::require_credentials(const Json& credentials) const {
  control_request(server_.base, "/control/credentials", credentials);
}

void LicenceStandin::reset() const {
  control_request(server_.base, "/control/reset", Json::object());
}

}  // namespace loomaris::testing
