#include "sales/invoice_file.hpp"

#include <utility>

#include "base/dates.hpp"
#include "base/digest.hpp"
#include "base/part_file.hpp"
#include "base/request_readers.hpp"
#include "base/workspace_folder.hpp"
#include "db/db_clock.hpp"
#include "frame/settings.hpp"
#include "sales/invoice_pdf.hpp"
#include "text/lossy_utf8.hpp"
#include "text/number_text.hpp"
#include "text/unicode.hpp"

namespace loomaris::sales {

namespace fs = std::filesystem;

namespace {

// An invoice's part file carries its order's id as its tag.
bool is_invoice_tag(std::string_view tag) {
  return text::parse_i64(tag).has_value();
}

struct InvoiceRow {
  int64_t id = 0;
  std::string path;
  std::string sha256;
  std::optional<std::string> original_name;
};

// The one asset row of an order's invoice (the oldest, when earlier versions
// of the program left several).
std::optional<InvoiceRow> invoice_row_of(db::Connection& db, int64_t order_id) {
  return db.query_row(
      "SELECT id, path, sha256, original_name FROM assets WHERE kind = 'sales_invoice' AND "
      "owner_type = 'sales_order' AND owner_id = ?1 ORDER BY id LIMIT 1",
      [](const db::Statement& st) {
        return InvoiceRow{st.get_int64(0), st.get_text(1), st.get_text(2), st.get_opt_text(3)};
      },
      order_id);
}

int64_t save_invoice_asset(db::Connection& db, int64_t order_id, const StoredInvoice& file) {
  if (std::optional<InvoiceRow> row = invoice_row_of(db, order_id)) {
    db.execute(
        "UPDATE assets SET path = ?1, original_name = ?2, mime = 'application/pdf', bytes = ?3, "
        "sha256 = ?4 WHERE id = ?5",
        file.stored_path, file.file_name, file.bytes, file.sha256, row->id);
    return row->id;
  }
  db.execute(
      "INSERT INTO assets (kind, owner_type, owner_id, path, original_name, mime, bytes, sha256) "
      "VALUES ('sales_invoice', 'sales_order', ?1, ?2, ?3, 'application/pdf', ?4, ?5)",
      order_id, file.stored_path, file.file_name, file.bytes, file.sha256);
  return db.last_insert_rowid();
}

// Finishes what a program killed while writing an invoice left behind: a
// part whose bytes the committed row describes goes into place (the kill
// came after the commit), any other is removed (it came before).
void settle_invoice_parts(db::Connection& db, const OpenSubfolder& exports) {
  settle_part_files(exports, is_invoice_tag, [&db](const LeftPart& left) {
    std::optional<InvoiceRow> row = invoice_row_of(db, *text::parse_i64(left.tag));
    const bool described = row && row->sha256 == sha256_hex(left.bytes) &&
                           row->path == stored_workspace_path("exports", left.final_name);
    return described ? PartFate::PlaceOver : PartFate::Remove;
  });
}

// "Invoice-{order no}.pdf"; the number is the core's own "SO-{id}", and a
// stored one that would name a file outside the folder is refused.
std::string invoice_file_name(std::string_view order_no) {
  if (order_no.find('/') != std::string_view::npos || order_no.find('\0') != order_no.npos) {
    throw CoreError::validation("order number " + std::string(order_no) +
                                " cannot name an invoice file");
  }
  return file_stem_within_limit("Invoice-" + std::string(order_no)) + ".pdf";
}

}  // namespace

std::optional<std::string> stored_invoice_file_name(db::Connection& db, int64_t order_id) {
  std::optional<InvoiceRow> row = invoice_row_of(db, order_id);
  return row ? row->original_name : std::nullopt;
}

std::optional<std::string> resolve_invoice_brand(db::Connection& db, std::string_view raw_query) {
  if (std::optional<std::string_view> raw = query_param(raw_query, "brand_name")) {
    std::string brand = decode_query_value(*raw);
    if (!text::is_blank(brand)) return brand;
  }
  return settings::read_text(db, settings::kBrandName);
}

StoredInvoice store_invoice_file(db::Connection& db, int64_t order_id, const OpenSubfolder& exports,
                                 const std::function<InvoiceDraft()>& draw) {
  StoredInvoice stored;
  std::optional<PartFile> part;
  {
    db::Transaction tx(db);
    settle_invoice_parts(db, exports);
    const InvoiceDraft draft = draw();
    stored.order_no = draft.order_no;
    stored.file_name = invoice_file_name(draft.order_no);
    part.emplace(exports, stored.file_name, text::int_to_text(order_id));
    part->write(draft.pdf);
    stored.path = text::to_utf8_lossy((exports.path() / stored.file_name).string());
    stored.stored_path = stored_workspace_path(exports.name(), stored.file_name);
    stored.bytes = static_cast<int64_t>(draft.pdf.size());
    stored.sha256 = sha256_hex(draft.pdf);
    stored.asset_id = save_invoice_asset(db, order_id, stored);
    tx.commit();
  }
  // The row names these bytes now: a part lost from here on is put in place
  // by the next settle, not removed.
  part->keep();
  // Renamed under the write lock and only while the row still names these
  // bytes, so two programs cannot leave one's file under the other's row.
  db::Transaction placing(db);
  std::optional<InvoiceRow> row = invoice_row_of(db, order_id);
  if (!row || row->id != stored.asset_id || row->sha256 != stored.sha256) {
    part->remove();  // another program's invoice of the order came after ours
    throw CoreError::busy();
  }
  part->place_over(stored.file_name);
  placing.commit();
  return stored;
}

ApiReply handle_get_sales_orders_invoice(CoreState& core, std::string_view id_segment,
                                         std::string_view raw_query) {
  const int64_t id = parse_path_id(id_segment);
  const fs::path& workspace = require_workspace_dir(core);
  const std::optional<std::string> brand = resolve_invoice_brand(core.db, raw_query);
  const std::string now = db::db_now_iso8601(core.db);
  const OpenSubfolder exports(workspace, "exports");
  // Drawn inside the write: the order cannot be cancelled between the check
  // and the file.
  const StoredInvoice stored = store_invoice_file(core.db, id, exports, [&] {
    const InvoiceInput input =
        read_invoice_input(core.db, id, format_display_date(now), brand, to_pdf_date(now));
    return InvoiceDraft{input.order_no, render_invoice_pdf(input)};
  });
  return ok_reply(Json{{"invoice",
                        {{"asset_id", stored.asset_id},
                         {"bytes", stored.bytes},
                         {"file_name", stored.file_name},
                         {"order_no", stored.order_no},
                         {"path", stored.path},
                         {"sales_order_id", id},
                         {"sha256", stored.sha256}}}});
}

}  // namespace loomaris::sales
