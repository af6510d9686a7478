// The service's jobs, quotes, pack-file facts and messages written back as
// JSON, for the replies that show them.
#pragma once

#include "json/stream_writer.hpp"
#include "service/wire_records.hpp"

namespace loomaris::service {

// Every member under its own name, absent ones as null, keys ascending.
void write_service_job(json::StreamWriter& out, const ServiceJob& job);
void write_service_message(json::StreamWriter& out, const ServiceMessage& message);
// The job's `pack_file` and `quote` values: null when the job carries none.
void serialize_pack_file_entry(json::StreamWriter& out, const ServiceJob& job);
void serialize_service_quote_entry(json::StreamWriter& out, const ServiceJob& job);

Json service_job_json(const ServiceJob& job);
Json serialize_service_message(const ServiceMessage& message);

}  // namespace loomaris::service
