#include "service/dispatch_endpoints.hpp"

namespace loomaris::service {

namespace {

constexpr const char* kJobsPath = "/api/licence/jobs";

Json auth_body(const ServiceCredentials& credentials) {
  return service_auth_body(credentials.token, credentials.licence_key);
}

// "?" and the credentials' query text: the URL ends in "?" when none are stored.
std::string credentials_query(const ServiceCredentials& credentials) {
  return "?" + service_query_string(credentials.token, credentials.licence_key);
}

std::string url_of(const ServiceContext& context, const std::string& path) {
  return context.base_url + path;
}

}  // namespace

std::string service_job_path(std::string_view job_id) {
  return std::string(kJobsPath) + "/" + percent_encode(job_id);
}

ServiceResult<CreateBody> create_service_job(const ServiceContext& context,
                                             const ServiceCredentials& credentials,
                                             const JobCreateRequest& request) {
  Json body = auth_body(credentials);
  body["vendor_id"] = request.vendor_id;
  body["kind"] = request.kind;
  body["ref"] = request.ref;
  body["client_ref"] = request.client_ref;
  body["details"] = request.details;
  return read_service_answer<CreateBody>(
      context.transport->post_json(url_of(context, kJobsPath), body));
}

ServiceResult<PackFileAck> upload_pack_file(const ServiceContext& context,
                                            const ServiceCredentials& credentials,
                                            std::string_view job_id, const std::string& pdf) {
  std::string url =
      url_of(context, service_job_path(job_id) + "/pack-file" + credentials_query(credentials));
  return read_service_answer<PackFileAck>(
      context.transport->post_bytes(url, pdf, "application/pdf"));
}

ServiceResult<ListBody> list_service_jobs(const ServiceContext& context,
                                          const ServiceCredentials& credentials) {
  return read_service_answer<ListBody>(
      context.transport->get(url_of(context, kJobsPath + credentials_query(credentials))));
}

ServiceResult<ServiceJobThread> get_service_job_thread(const ServiceContext& context,
                                                       const ServiceCredentials& credentials,
                                                       std::string_view job_id) {
  return read_service_answer<ServiceJobThread>(context.transport->get(
      url_of(context, service_job_path(job_id) + credentials_query(credentials))));
}

ServiceResult<ServiceMessage> post_service_job_message(const ServiceContext& context,
                                                       const ServiceCredentials& credentials,
                                                       std::string_view job_id,
                                                       const std::string& text) {
  Json body = auth_body(credentials);
  body["body"] = text;
  ServiceResult<MessageBody> answer = read_service_answer<MessageBody>(
      context.transport->post_json(url_of(context, service_job_path(job_id) + "/messages"), body));
  if (const auto* failure = std::get_if<ServiceError>(&answer)) return *failure;
  return std::move(std::get<MessageBody>(answer).message);
}

ServiceResult<VendorDirectory> fetch_vendor_directory(const ServiceContext& context,
                                                      const ServiceCredentials& credentials) {
  // Only credentials that hold something go with the request.
  ServiceCredentials given;
  if (credentials.token && !credentials.token->empty()) given.token = credentials.token;
  if (credentials.licence_key && !credentials.licence_key->empty()) {
    given.licence_key = credentials.licence_key;
  }
  return read_service_answer<VendorDirectory>(context.transport->post_json(
      url_of(context, "/api/licence/vendor-directory"), auth_body(given)));
}

}  // namespace loomaris::service
