/*
 * Builds the addresses and bodies of the job and vendor directory calls, sends them through the
 * context's transport and reads the answers into typed records. Credentials go as members of the
 * body in the JSON posts, and in the query for the reads and the PDF upload. Each result passes
 * through without_credentials before it is returned, with the same credentials the caller gave.
 * Nothing is kept between calls.
 */
#include "service/dispatch_endpoints.hpp"

#include "service/stored_credentials.hpp"

namespace loomaris::service {

namespace {

constexpr const char* kJobsPath = "/api/licence/jobs";

// Callers that send more than the credentials add their members to this object.
Json auth_body(const ServiceCredentials& credentials) {
  return service_auth_body(credentials.token, credentials.licence_key);
}

// "?" and the credentials' query text: the URL ends in "?" when none are stored.
std::string credentials_query(const ServiceCredentials& credentials) {
  return "?" + service_query_string(credentials.token, credentials.licence_key);
}

// Joined as they stand: the paths here begin with a slash, so a base_url ending in one would give
// a double slash.
std::string url_of(const ServiceContext& context, const std::string& path) {
  return context.base_url + path;
}

// A service that repeats the credentials in its error (or a description that
// names the address) never hands them on to a reply, a row or a log.
template <typename T>
ServiceResult<T> without_credentials(ServiceResult<T> result,
                                     const ServiceCredentials& credentials) {
  // Only an error is rewritten; a successful answer passes through unchanged.
  if (auto* failure = std::get_if<ServiceError>(&result)) {
    failure->code = remove_credentials(failure->code, credentials);
    failure->message = remove_credentials(failure->message, credentials);
  }
  return result;
}

}  // namespace

// With the encoding, an id such as a/b stays a single segment, a%2Fb, and does not name a deeper
// path.
std::string service_job_path(std::string_view job_id) {
  return std::string(kJobsPath) + "/" + percent_encode(job_id);
}

// A repeated attempt for the same dispatch must carry the same client_ref, since that key is what
// lets the service tell a repeat from a new job.
ServiceResult<CreateBody> create_service_job(const ServiceContext& context,
                                             const ServiceCredentials& credentials,
                                             const JobCreateRequest& request) {
  Json body = auth_body(credentials);
  body["vendor_id"] = request.vendor_id;
  body["kind"] = request.kind;
  body["ref"] = request.ref;
  body["client_ref"] = request.client_ref;
  // Set even when null, so the member is present in the body whether or not details were queued.
  body["details"] = request.details;
  return without_credentials(read_service_answer<CreateBody>(
                                 context.transport->post_json(url_of(context, kJobsPath), body)),
                             credentials);
}

ServiceResult<PackFileAck> upload_pack_file(const ServiceContext& context,
                                            const ServiceCredentials& credentials,
                                            std::string_view job_id, const std::string& pdf) {
  // The body is the PDF itself and has no room for members, so the credentials go in the query.
  // The query must come last: a path piece added behind the "?" would be read as part of it.
  std::string url =
      url_of(context, service_job_path(job_id) + "/pack-file" + credentials_query(credentials));
  return without_credentials(
      read_service_answer<PackFileAck>(context.transport->post_bytes(url, pdf, "application/pdf")),
      credentials);
}

ServiceResult<ListBody> list_service_jobs(const ServiceContext& context,
                                          const ServiceCredentials& credentials) {
  return without_credentials(read_service_answer<ListBody>(context.transport->get(
                                 url_of(context, kJobsPath + credentials_query(credentials)))),
                             credentials);
}

// The id is encoded before the query is added, so a "?" inside an id cannot start the query early.
ServiceResult<ServiceJobThread> get_service_job_thread(const ServiceContext& context,
                                                       const ServiceCredentials& credentials,
                                                       std::string_view job_id) {
  return without_credentials(
      read_service_answer<ServiceJobThread>(context.transport->get(
          url_of(context, service_job_path(job_id) + credentials_query(credentials)))),
      credentials);
}

ServiceResult<ServiceMessage> post_service_job_message(const ServiceContext& context,
                                                       const ServiceCredentials& credentials,
                                                       std::string_view job_id,
                                                       const std::string& text) {
  Json body = auth_body(credentials);
  body["body"] = text;
  ServiceResult<MessageBody> answer =
      without_credentials(read_service_answer<MessageBody>(context.transport->post_json(
                              url_of(context, service_job_path(job_id) + "/messages"), body)),
                          credentials);
  // The service wraps the message in an outer object, which is taken off here. An error is handed
  // on by itself because the two result types differ, and once it is ruled out the record below is
  // certain to be there.
  if (const auto* failure = std::get_if<ServiceError>(&answer)) return *failure;
  return std::move(std::get<MessageBody>(answer).message);
}

ServiceResult<VendorDirectory> fetch_vendor_directory(const ServiceContext& context,
                                                      const ServiceCredentials& credentials) {
  // Only credentials that hold something go with the request.
  ServiceCredentials given;
  // An empty text counts as not stored: with an empty token and a filled licence key, only the key
  // is passed on to the body.
  if (credentials.token && !credentials.token->empty()) given.token = credentials.token;
  if (credentials.licence_key && !credentials.licence_key->empty()) {
    given.licence_key = credentials.licence_key;
  }
  return without_credentials(
      read_service_answer<VendorDirectory>(context.transport->post_json(
          url_of(context, "/api/licence/vendor-directory"), auth_body(given))),
      credentials);
}

}  // namespace loomaris::service
