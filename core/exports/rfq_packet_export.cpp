/*
 * Takes one packet export from request to reply: the checks run first, then the render input is
 * gathered, the PDF is drawn in memory, and last the exports folder is opened and the store
 * called. A failed check throws, so the store is not reached. The snapshot is parsed once and
 * serves the readiness check, the images and the colourway names before it is moved into the
 * render input. A single export moment supplies the dates and the fingerprint, so pages, file name
 * and reply agree.
 */
#include "exports/rfq_packet_export.hpp"

#include <map>

#include "base/digest.hpp"
#include "base/request_readers.hpp"
#include "base/workspace_folder.hpp"
#include "costing/cost_records.hpp"
#include "exports/pdf_export.hpp"
#include "exports/pdf_store.hpp"
#include "json/stored_json.hpp"
#include "json/stream_writer.hpp"
#include "json/strict_reader.hpp"
#include "lab/packs.hpp"
#include "pdf/number_format.hpp"
#include "people/guards.hpp"
#include "rfq/document/packet_render.hpp"
#include "rfq/packet_pdf_rows.hpp"
#include "rfq/packet_rules.hpp"
#include "text/number_text.hpp"

namespace loomaris::exports {

namespace fs = std::filesystem;

namespace {

// The names of the snapshot's colourways by id; without an id an element
// names nothing, and the first of two with one id names it.
std::map<int64_t, std::string> colourway_names(const Json& snapshot) {
  std::map<int64_t, std::string> names;
  for (const rfq::SnapshotColourway& c : rfq::read_quantity_grid_sources(snapshot).colourways) {
    // emplace leaves an id already present untouched: with (7, "Navy") and then (7, "Black"), 7
    // stays "Navy". Plain assignment would let the last one win.
    if (c.id) names.emplace(*c.id, c.name);
  }
  return names;
}

// "Cost sheet", "Total cost / pc" and, when the sheet has one, "Suggested
// price"; nothing without a linked sheet or when it is gone.
std::vector<pdf::LabelValue> costing_rows(db::Connection& db, std::optional<int64_t> sheet_id) {
  if (!sheet_id) return {};
  std::optional<costing::CostSheet> sheet = costing::load_cost_sheet(db, *sheet_id);
  if (!sheet) return {};
  std::vector<pdf::LabelValue> rows = {
      {"Cost sheet", "#" + text::int_to_text(sheet->sheet_no) + " (" + sheet->status + ")"},
      {"Total cost / pc", pdf::format_money_minor(sheet->total_cost_per_pc_minor, sheet->currency)},
  };
  // Tests that a price is present, not its amount, so a stored price of 0 still gets its row.
  if (sheet->suggested_price_minor) {
    rows.push_back({"Suggested price",
                    pdf::format_money_minor(*sheet->suggested_price_minor, sheet->currency)});
  }
  return rows;
}

// Two hashes go out: packet_hash is the packet's own, snapshot_hash the seal of the version
// beneath it. The commercial and watermarked flags are constants because this route makes no
// watermarked copy. Keys are written in alphabetical order by hand, so a new one belongs in its
// place.
void write_export_reply(json::StreamWriter& out, const rfq::RfqPacket& packet,
                        const lab::TechPackVersion& version, const StoredPdf& stored,
                        const std::string& fingerprint, const std::string& snapshot_hash) {
  out.begin_object();
  out.key("export").begin_object();
  out.key("asset_id").value(stored.asset_id);
  out.key("bytes").value(stored.bytes);
  out.key("commercial").value(true);
  out.key("file_name").value(stored.file_name);
  out.key("fingerprint").value(fingerprint);
  out.key("pack_id").value(packet.tech_pack_id);
  out.key("packet_hash").value(packet.snapshot_hash);
  out.key("packet_id").value(packet.id);
  out.key("packet_no").value(packet.packet_no);
  out.key("path").value(stored.path);
  out.key("sha256").value(stored.sha256);
  out.key("snapshot_hash").value(snapshot_hash);
  out.key("supersedes_asset_id").value(stored.supersedes_asset_id);
  out.key("version_id").value(version.id);
  out.key("version_label").value(version.version_label);
  out.key("watermarked").value(false);
  out.end_object();
  out.end_object();
}

}  // namespace

ApiReply handle_post_rfq_packets_exports_pdf(CoreState& core, std::string_view id_segment,
                                             const std::optional<Json>& body) {
  auto& db = core.db;
  const int64_t id = parse_path_id(id_segment);
  // Comes before the packet is loaded, so a refused actor gets that refusal whether or not the
  // packet exists.
  people::check_tech_pack_edit(db, body);
  const std::optional<int64_t> actor_id = actor_id_of(body);
  const fs::path workspace_dir = require_workspace_dir(core);
  std::optional<rfq::RfqPacket> packet = rfq::load_rfq_packet(db, id);
  if (!packet) throw CoreError::not_found("RFQ packet", id);
  // Built on the packet's hash, not the version's seal, which ties the export fingerprint to this
  // quotation rather than to the pack alone.
  const ExportMoment moment = take_export_moment(core, packet->snapshot_hash);

  std::optional<lab::TechPackVersion> version = lab::load_tech_pack_version(db, packet->version_id);
  // A version that belongs to another pack is answered as not found, the same as one that does not
  // exist.
  if (!version || version->tech_pack_id != packet->tech_pack_id) {
    throw CoreError::not_found("tech pack version", packet->version_id);
  }
  require_frozen_for_export(*version);
  std::optional<VersionSnapshotText> stored = load_version_snapshot(db, version->id);
  if (!stored) throw CoreError::not_found("tech pack version", version->id);
  // A broken seal is only noted here and becomes a blocker in the readiness check. Text so damaged
  // that it is no longer JSON already fails at the parse below.
  const bool intact = sha256_hex(stored->text) == stored->hash;
  Json snapshot = json::parse_strict(stored->text);

  // The recomputed hash takes in the version's seal, not its text; the intact flag ties that seal
  // to the text. Both are needed to show that the pack under the packet is unchanged.
  if (rfq::stored_rfq_packet_hash(db, *packet, stored->hash) != packet->snapshot_hash) {
    throw CoreError::validation(packet->packet_no +
                                "'s contents do not match its fingerprint \u2014 it may have been "
                                "damaged. Compose a new packet before exporting.");
  }
  require_export_ready(snapshot, intact, workspace_dir, version->version_label);

  rfq::RfqPacketRenderInput input;
  // Images and colourway names must be read before the snapshot is moved into the input further
  // down, which leaves the local one without its content.
  input.pack.images = load_snapshot_images(snapshot, workspace_dir);
  const std::vector<rfq::QuantityRow> grid = rfq::stored_quantity_rows(db, id);
  input.quantity_rows =
      rfq::rows_with_names_by_id(rfq::list_rfq_quantities(db, id), colourway_names(snapshot));
  // An empty grid totals 0 without grid_total being called.
  input.quantity_total = grid.empty() ? 0 : rfq::grid_total(grid);
  input.recipient_rows = rfq::build_rfq_pdf_rows(rfq::list_rfq_recipients(db, id));
  input.costing_rows = costing_rows(db, packet->cost_sheet_id);
  input.pack.revisions = revision_rows(db, packet->tech_pack_id);
  input.pack.export_date = moment.display_date;
  input.pack.creation_date = moment.pdf_date;
  input.pack.fingerprint = moment.fingerprint;
  input.pack.snapshot_hash = stored->hash;
  input.pack.change_summary = version->change_summary;
  input.pack.snapshot = std::move(snapshot);
  input.packet_no = packet->packet_no;
  input.packet_type = packet->packet_type;
  // This is the status as loaded, so the page shows the one from before the roll-up that the store
  // performs.
  input.status = packet->status;
  // Not the same as pack.fingerprint: this one identifies the packet's contents, the other this
  // single export.
  input.packet_fingerprint = packet->snapshot_hash;
  input.terms = packet->terms;
  input.notes = packet->notes;
  input.response_due_date = packet->response_due_date;
  input.currency = packet->currency;
  // The PDF is complete in memory before the folder is opened, so a failure while drawing leaves
  // no file behind.
  const std::string pdf = rfq::render_rfq_packet_pdf(input);

  const OpenSubfolder exports(workspace_dir, "exports");
  StoredPdf file = store_rfq_packet_pdf(db, *packet, pdf, exports, moment.fingerprint, actor_id);
  json::StreamWriter out;
  write_export_reply(out, *packet, *version, file, moment.fingerprint, stored->hash);
  ApiReply reply = ok_text_reply(out.take());
  // Replaces the helper's status, since the call has created a new asset.
  reply.status = 201;
  return reply;
}

}  // namespace loomaris::exports
