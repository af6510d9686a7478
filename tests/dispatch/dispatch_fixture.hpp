// Workspaces for the dispatch suites: a frozen pack, a packet with its
// exported PDF on disk, a vendor of the maker's directory as its recipient,
// the loopback stand-in of the service as the core's transport, and short
// readers of the outbox, the recipient and their events.
#pragma once

#include <fstream>
#include <string>

#include "dispatch/outbox_sender.hpp"
#include "rfq/rfq_fixture.hpp"
#include "support/licence_standin.hpp"

namespace loomaris::testing {

inline LicenceStandin& licence_standin() {
  static LicenceStandin s;
  return s;
}

class DispatchWorkspace : public RfqWorkspace {
 public:
  static constexpr const char* kPdf = "%PDF-1.7 the packet";

  // Packet 1 "PJ-01-RFQ-1" of 120 pieces in BDT with its PDF; vendor 1 of the
  // service (id 11, sample cost 90000) as recipient 1 in 'draft'.
  DispatchWorkspace() {
    int64_t version_id = version(two_colourway_snapshot());
    packet_id = packet(version_id);
    db().execute("UPDATE rfq_packets SET quantity_total = 120, currency = 'BDT' WHERE id = ?1",
                 packet_id);
    std::filesystem::create_directories(dir() / "exports");
    std::ofstream(dir() / "exports" / "p.pdf", std::ios::binary) << kPdf;
    attach_pdf(packet_id, sha256_hex(kPdf));
    vendor_id = vendor("Rupa Knit", "service", 11, "approved", 90000);
    recipient_id = recipient(packet_id, vendor_id);
    licence_standin().reset();
    core().service = licence_standin().transport();
    // Rows retry on every run unless a suite asks for a wait.
    dispatch::set_dispatch_retry_backoff({std::chrono::seconds(0), std::chrono::seconds(0)});
  }

  ApiReply send() {
    return packet_call("POST", packet_id, "/send",
                       Json{{"actor_id", 1}, {"recipient_ids", Json::array({recipient_id})}});
  }
  ApiReply sync() { return call("POST", "/api/v1/dispatch/sync"); }

  std::string outbox() {
    return text(
        "SELECT state || '|' || attempts || '|' || COALESCE(last_error, '-') || '|' || "
        "COALESCE(service_job_id, '-') FROM dispatch_outbox");
  }
  std::string recipient_state() {
    return text("SELECT status || '|' || COALESCE(error, '-') FROM rfq_recipients WHERE id = " +
                std::to_string(recipient_id));
  }
  int64_t events(const std::string& type) {
    return count("SELECT count(*) FROM rfq_dispatch_events WHERE event_type = '" + type + "'");
  }

  int64_t packet_id = 0;
  int64_t vendor_id = 0;
  int64_t recipient_id = 0;
};

// The summary's counts as one text: processed confirmed failed still_queued
// status_synced quotes_synced.
inline std::string counts_of(const Json& summary) {
  std::string out;
  for (const char* key :
       {"processed", "confirmed", "failed", "still_queued", "status_synced", "quotes_synced"}) {
    if (!out.empty()) out += ' ';
    out += summary.contains(key) ? summary[key].dump() : "?";
  }
  return out;
}

}  // namespace loomaris::testing
