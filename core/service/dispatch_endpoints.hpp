// The six calls of quotation dispatch on the maker's service: create a job,
// upload its pack file, list the jobs, read one job's thread, post a message
// to it and fetch the vendor directory. Each makes one attempt through the
// context's transport and reads the answer by the success rule into its record.
//
// These calls wait on the network: a caller never holds the core lock across
// one. Where the credentials travel in the URL's query, that URL must never
// reach a log or an error text; the transport already cuts queries from its
// own failure descriptions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json_value.hpp"
#include "service/service_auth.hpp"
#include "service/transport.hpp"
#include "service/wire_records.hpp"

namespace loomaris::service {

// What the job-creation request carries besides the credentials.
struct JobCreateRequest {
  int64_t vendor_id = 0;  // the vendor's id on the service
  std::string kind;
  std::string ref;
  std::string client_ref;  // the idempotency key of the dispatch
  Json details;            // null when none was queued
};

// POST /api/licence/jobs with the credentials as members.
ServiceResult<CreateBody> create_service_job(const ServiceContext& context,
                                             const ServiceCredentials& credentials,
                                             const JobCreateRequest& request);

// POST /api/licence/jobs/{job}/pack-file?{credentials} with the PDF's bytes.
ServiceResult<PackFileAck> upload_pack_file(const ServiceContext& context,
                                            const ServiceCredentials& credentials,
                                            std::string_view job_id, const std::string& pdf);

// GET /api/licence/jobs?{credentials}.
ServiceResult<ListBody> list_service_jobs(const ServiceContext& context,
                                          const ServiceCredentials& credentials);

// GET /api/licence/jobs/{job}?{credentials}.
ServiceResult<ServiceJobThread> get_service_job_thread(const ServiceContext& context,
                                                       const ServiceCredentials& credentials,
                                                       std::string_view job_id);

// POST /api/licence/jobs/{job}/messages with the credentials as members and
// "body" holding the text unchanged (an empty text is sent too); the message
// as the service stored it. Nothing is stored here.
ServiceResult<ServiceMessage> post_service_job_message(const ServiceContext& context,
                                                       const ServiceCredentials& credentials,
                                                       std::string_view job_id,
                                                       const std::string& text);

// POST /api/licence/vendor-directory with the credentials as the whole body.
ServiceResult<VendorDirectory> fetch_vendor_directory(const ServiceContext& context,
                                                      const ServiceCredentials& credentials);

// "/api/licence/jobs/{job}" with the job id percent-encoded: the id is the
// service's, kept as text in the workspace, and must not change the path.
std::string service_job_path(std::string_view job_id);

}  // namespace loomaris::service
