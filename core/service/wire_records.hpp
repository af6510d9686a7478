// The records that the maker's service answers quotation dispatch with: jobs,
// their quotes and pack-file facts, upload and creation acknowledgements, job
// lists and threads, messages and the vendor directory.
//
// Reading is strict: members are matched by exact name, a member given twice
// or a null where the record has no optional member fails the whole answer,
// members a record does not list are skipped. A defaulted text or flag takes
// its default only when missing; null there is a fault too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_value.hpp"
#include "json/record_decoder.hpp"
#include "service/service_error.hpp"
#include "service/transport.hpp"

namespace loomaris::service {

struct PackFileFact {
  std::optional<std::string> sha256;
  std::optional<int64_t> bytes;

  static const json::RecordDescriptor<PackFileFact>& descriptor();
};

struct ServiceQuote {
  int64_t unit_cost_minor = 0;
  std::optional<std::string> currency;
  std::optional<int64_t> lead_days;
  std::optional<int64_t> moq;
  std::optional<std::string> note;
  std::optional<std::string> quoted_at;

  static const json::RecordDescriptor<ServiceQuote>& descriptor();
};

// One quotation packet sent to one vendor, as a job on the service.
struct ServiceJob {
  int64_t id = 0;
  std::string kind;
  std::string ref;
  Json details;  // as the service sent it; null when it sent none
  std::string status;
  int64_t vendor_application_id = 0;
  std::string vendor_business_name;
  std::string vendor_type;
  std::string customer_brand_name;
  std::optional<std::string> client_ref;
  bool has_pack_file = false;
  std::optional<PackFileFact> pack_file;
  std::optional<ServiceQuote> quote;
  std::string created_at;
  std::string updated_at;

  static const json::RecordDescriptor<ServiceJob>& descriptor();
};

struct PackFileAck {
  ServiceJob job;
  PackFileFact pack_file;  // required: null is a fault
  bool deduplicated = false;

  static const json::RecordDescriptor<PackFileAck>& descriptor();
};

struct CreateBody {
  ServiceJob job;
  bool deduplicated = false;

  static const json::RecordDescriptor<CreateBody>& descriptor();
};

struct ListBody {
  std::vector<ServiceJob> jobs;

  static const json::RecordDescriptor<ListBody>& descriptor();
};

struct ServiceMessage {
  int64_t id = 0;
  int64_t job_id = 0;
  std::string sender;  // "vendor" marks the vendor's messages
  std::string body;
  std::string created_at;

  static const json::RecordDescriptor<ServiceMessage>& descriptor();
};

struct ServiceJobThread {
  ServiceJob job;
  std::vector<ServiceMessage> messages;  // in the service's order

  static const json::RecordDescriptor<ServiceJobThread>& descriptor();
};

struct MessageBody {
  ServiceMessage message;

  static const json::RecordDescriptor<MessageBody>& descriptor();
};

// One approved vendor of the service's directory.
struct DirectoryVendor {
  int64_t id = 0;
  std::string type;
  std::string business_name;
  std::string applicant_name;
  std::string city;
  std::string country;
  std::string location;
  std::string capabilities;
  std::string capacity;
  std::optional<int64_t> sample_cost;
  std::string rate;
  std::string pay_basis;
  std::string message;
  std::string created_at;

  static const json::RecordDescriptor<DirectoryVendor>& descriptor();
};

struct VendorDirectory {
  std::vector<DirectoryVendor> vendors;

  static const json::RecordDescriptor<VendorDirectory>& descriptor();
};

// The record from an answer by the success rule: a transport failure as it
// came, a status outside 200-299 through `service_error`, and a body that is
// not one JSON value or does not read as the record a Protocol failure
// "unparseable success body: " and the reader's description.
template <json::DescribedRecord R>
ServiceResult<R> read_service_answer(const ServiceResult<ServiceReply>& answer) {
  if (const auto* failure = std::get_if<ServiceError>(&answer)) return *failure;
  const ServiceReply& reply = std::get<ServiceReply>(answer);
  ServiceResult<Json> parsed = parse_service_success(reply.status, reply.body);
  if (const auto* failure = std::get_if<ServiceError>(&parsed)) return *failure;
  try {
    return R::descriptor().read(std::get<Json>(parsed));
  } catch (const json::DecodeError& e) {
    return ServiceError::protocol("unparseable success body: " + e.message());
  }
}

// The highest id among the messages whose sender is exactly "vendor".
std::optional<int64_t> max_vendor_message_id(const std::vector<ServiceMessage>& messages);

}  // namespace loomaris::service
