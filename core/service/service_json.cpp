/*
 * Writes jobs and messages member by member to a stream writer, and builds JSON trees by running
 * those same writers. The two nested values of a job, its pack file and its quote, have helpers
 * that write only the value, so the caller must write the key first. Key order is set by the order
 * of the calls, so a new member has to be put in at its alphabetical place.
 */
#include "service/service_json.hpp"

namespace loomaris::service {

void serialize_pack_file_entry(json::StreamWriter& out, const ServiceJob& job) {
  if (!job.pack_file) {
    // The key is already out by now, so a null must follow; returning without a value would leave
    // the object broken.
    out.null();
    return;
  }
  out.begin_object();
  out.key("bytes").value(job.pack_file->bytes);
  out.key("sha256").value(job.pack_file->sha256);
  out.end_object();
}

void serialize_service_quote_entry(json::StreamWriter& out, const ServiceJob& job) {
  if (!job.quote) {
    out.null();
    return;
  }
  const ServiceQuote& q = *job.quote;
  out.begin_object();
  out.key("currency").value(q.currency);
  out.key("lead_days").value(q.lead_days);
  out.key("moq").value(q.moq);
  out.key("note").value(q.note);
  out.key("quoted_at").value(q.quoted_at);
  out.key("unit_cost_minor").value(q.unit_cost_minor);
  out.end_object();
}

void write_service_job(json::StreamWriter& out, const ServiceJob& job) {
  out.begin_object();
  out.key("client_ref").value(job.client_ref);
  out.key("created_at").value(job.created_at);
  out.key("customer_brand_name").value(job.customer_brand_name);
  out.key("details").value(job.details);
  // Written from its own field and not worked out from pack_file, so true can stand beside a null
  // pack_file.
  out.key("has_pack_file").value(job.has_pack_file);
  out.key("id").value(job.id);
  out.key("kind").value(job.kind);
  out.key("pack_file");
  serialize_pack_file_entry(out, job);
  out.key("quote");
  serialize_service_quote_entry(out, job);
  out.key("ref").value(job.ref);
  out.key("status").value(job.status);
  out.key("updated_at").value(job.updated_at);
  out.key("vendor_application_id").value(job.vendor_application_id);
  out.key("vendor_business_name").value(job.vendor_business_name);
  out.key("vendor_type").value(job.vendor_type);
  out.end_object();
}

void write_service_message(json::StreamWriter& out, const ServiceMessage& message) {
  out.begin_object();
  out.key("body").value(message.body);
  out.key("created_at").value(message.created_at);
  out.key("id").value(message.id);
  out.key("job_id").value(message.job_id);
  out.key("sender").value(message.sender);
  out.end_object();
}

Json service_job_json(const ServiceJob& job) {
  // Going through the stream writer keeps the tree and the streamed text to one list of members.
  return json::tree_of(job, write_service_job);
}

Json serialize_service_message(const ServiceMessage& message) {
  return json::tree_of(message, write_service_message);
}

}  // namespace loomaris::service
