/*
 * Ties the JSON member names of the service's answers to the fields of the record types, one
 * descriptor for each type, and finds the newest vendor message in a list. Each descriptor is a
 * function-local static: it is built once, on the first call, safely even when threads race, and
 * the returned reference stays valid for later callers. The entries sort members into required
 * ones, optional ones and ones with a default value. Every record ignores unknown members, so the
 * service can add some without breaking this reader.
 */
#include "service/wire_records.hpp"

namespace loomaris::service {

using json::defaulted;
using json::optional_field;
using json::required;
using json::UnknownMembers;

const json::RecordDescriptor<PackFileFact>& PackFileFact::descriptor() {
  using R = PackFileFact;
  // Both facts are optional, so an empty object is still a valid pack-file fact, and code that
  // reads them must be ready for either to be absent.
  static const json::RecordDescriptor<R> d{"struct PackFileFact",
                                           UnknownMembers::Ignore,
                                           {
                                               optional_field("sha256", &R::sha256),
                                               optional_field("bytes", &R::bytes),
                                           }};
  return d;
}

const json::RecordDescriptor<ServiceQuote>& ServiceQuote::descriptor() {
  using R = ServiceQuote;
  // The unit cost is the one member a quote cannot do without. The currency is optional, so a cost
  // can arrive with no currency to show beside it.
  static const json::RecordDescriptor<R> d{"struct ServiceQuote",
                                           UnknownMembers::Ignore,
                                           {
                                               required("unit_cost_minor", &R::unit_cost_minor),
                                               optional_field("currency", &R::currency),
                                               optional_field("lead_days", &R::lead_days),
                                               optional_field("moq", &R::moq),
                                               optional_field("note", &R::note),
                                               optional_field("quoted_at", &R::quoted_at),
                                           }};
  return d;
}

const json::RecordDescriptor<ServiceJob>& ServiceJob::descriptor() {
  using R = ServiceJob;
  // The required members are the identity, kind, status, vendor application and the two times.
  // Texts that may be missing become empty strings and details becomes a null value, so for these
  // fields a missing member can't be told from one sent empty. client_ref, pack_file and quote
  // stay optional and keep that difference. A member added here reaches the replies only when
  // write_service_job writes it too.
  static const json::RecordDescriptor<R> d{
      "struct ServiceJob",
      UnknownMembers::Ignore,
      {
          required("id", &R::id),
          required("kind", &R::kind),
          defaulted("ref", &R::ref, std::string()),
          defaulted("details", &R::details, Json()),
          required("status", &R::status),
          required("vendor_application_id", &R::vendor_application_id),
          defaulted("vendor_business_name", &R::vendor_business_name, std::string()),
          defaulted("vendor_type", &R::vendor_type, std::string()),
          defaulted("customer_brand_name", &R::customer_brand_name, std::string()),
          optional_field("client_ref", &R::client_ref),
          defaulted("has_pack_file", &R::has_pack_file, false),
          optional_field("pack_file", &R::pack_file),
          optional_field("quote", &R::quote),
          required("created_at", &R::created_at),
          required("updated_at", &R::updated_at),
      }};
  return d;
}

const json::RecordDescriptor<PackFileAck>& PackFileAck::descriptor() {
  using R = PackFileAck;
  // Unlike in a job, pack_file is required here: an acknowledgement has to state the facts of the
  // file it acknowledges.
  static const json::RecordDescriptor<R> d{"struct PackFileAck",
                                           UnknownMembers::Ignore,
                                           {
                                               required("job", &R::job),
                                               required("pack_file", &R::pack_file),
                                               defaulted("deduplicated", &R::deduplicated, false),
                                           }};
  return d;
}

const json::RecordDescriptor<CreateBody>& CreateBody::descriptor() {
  using R = CreateBody;
  // An answer that leaves out deduplicated is read as false, that is, as a job newly created.
  static const json::RecordDescriptor<R> d{"struct CreateBody",
                                           UnknownMembers::Ignore,
                                           {
                                               required("job", &R::job),
                                               defaulted("deduplicated", &R::deduplicated, false),
                                           }};
  return d;
}

const json::RecordDescriptor<ListBody>& ListBody::descriptor() {
  using R = ListBody;
  // The list must be present even when there are no jobs; a missing "jobs" is not read as an empty
  // list.
  static const json::RecordDescriptor<R> d{
      "struct ListBody", UnknownMembers::Ignore, {required("jobs", &R::jobs)}};
  return d;
}

const json::RecordDescriptor<ServiceMessage>& ServiceMessage::descriptor() {
  using R = ServiceMessage;
  // Nothing is optional or defaulted here, so the id and sender that max_vendor_message_id relies
  // on are both required of a message.
  static const json::RecordDescriptor<R> d{"struct ServiceMessage",
                                           UnknownMembers::Ignore,
                                           {
                                               required("id", &R::id),
                                               required("job_id", &R::job_id),
                                               required("sender", &R::sender),
                                               required("body", &R::body),
                                               required("created_at", &R::created_at),
                                           }};
  return d;
}

const json::RecordDescriptor<ServiceJobThread>& ServiceJobThread::descriptor() {
  using R = ServiceJobThread;
  // Holds the job together with its messages, both required, so a job without messages has to come
  // with an empty list.
  static const json::RecordDescriptor<R> d{"struct ServiceJobThread",
                                           UnknownMembers::Ignore,
                                           {
                                               required("job", &R::job),
                                               required("messages", &R::messages),
                                           }};
  return d;
}

const json::RecordDescriptor<MessageBody>& MessageBody::descriptor() {
  using R = MessageBody;
  static const json::RecordDescriptor<R> d{
      "struct MessageBody", UnknownMembers::Ignore, {required("message", &R::message)}};
  return d;
}

const json::RecordDescriptor<DirectoryVendor>& DirectoryVendor::descriptor() {
  using R = DirectoryVendor;
  // The shared default for the ten text members that may be missing. It is made on every call, but
  // only the first call uses it, when the static below is built.
  const std::string none;
  static const json::RecordDescriptor<R> d{
      "struct DirectoryVendor",
      UnknownMembers::Ignore,
      {
          required("id", &R::id),
          required("type", &R::type),
          required("business_name", &R::business_name),
          defaulted("applicant_name", &R::applicant_name, none),
          defaulted("city", &R::city, none),
          defaulted("country", &R::country, none),
          defaulted("location", &R::location, none),
          defaulted("capabilities", &R::capabilities, none),
          defaulted("capacity", &R::capacity, none),
          optional_field("sample_cost", &R::sample_cost),
          defaulted("rate", &R::rate, none),
          defaulted("pay_basis", &R::pay_basis, none),
          defaulted("message", &R::message, none),
          defaulted("created_at", &R::created_at, none),
      }};
  return d;
}

const json::RecordDescriptor<VendorDirectory>& VendorDirectory::descriptor() {
  using R = VendorDirectory;
  static const json::RecordDescriptor<R> d{
      "struct VendorDirectory", UnknownMembers::Ignore, {required("vendors", &R::vendors)}};
  return d;
}

// Works in one pass and does not rely on the order of the list: vendor ids 7 and 4 with an id 9
// from another sender give 7. The result is none when no message is from the vendor, which keeps
// that case apart from a real id of 0.
std::optional<int64_t> max_vendor_message_id(const std::vector<ServiceMessage>& messages) {
  std::optional<int64_t> newest;
  for (const ServiceMessage& m : messages) {
    // The sender is compared exactly, case included. The !newest test takes the first vendor id
    // whatever its value, and must come before *newest is read.
    if (m.sender == "vendor" && (!newest || m.id > *newest)) newest = m.id;
  }
  return newest;
}

}  // namespace loomaris::service
