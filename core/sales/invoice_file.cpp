#include "sales/invoice_file.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "base/dates.hpp"
#include "base/digest.hpp"
#include "base/request_readers.hpp"
#include "base/workspace_folder.hpp"
#include "db/db_clock.hpp"
#include "sales/invoice_pdf.hpp"
#include "sales/records.hpp"
#include "text/lossy_utf8.hpp"
#include "text/unicode.hpp"

namespace loomaris::sales {

namespace fs = std::filesystem;

namespace {

CoreError io_failure(const fs::path& path, int err) {
  return CoreError::io(path.string() + ": " + std::strerror(err));
}

// The whole file written anew; the partial file removed when writing fails.
void write_whole_file(const fs::path& path, const std::string& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) throw io_failure(path, errno);
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  int err = errno;
  if (std::fclose(file) != 0 && written) {
    written = false;
    err = errno;
  }
  if (!written) {
    std::error_code ignored;
    fs::remove(path, ignored);
    throw io_failure(path, err);
  }
}

// Removes a file when the change it belongs to does not complete.
class RemoveUnlessKept {
 public:
  explicit RemoveUnlessKept(fs::path path) : path_(std::move(path)) {}
  RemoveUnlessKept(const RemoveUnlessKept&) = delete;
  RemoveUnlessKept& operator=(const RemoveUnlessKept&) = delete;
  ~RemoveUnlessKept() {
    if (path_.empty()) return;
    std::error_code ignored;
    fs::remove(path_, ignored);
  }
  void now_at(fs::path path) { path_ = std::move(path); }
  void keep() { path_.clear(); }

 private:
  fs::path path_;
};

std::optional<int64_t> invoice_asset_of(db::Connection& db, int64_t order_id) {
  return db.query_row(
      "SELECT id FROM assets WHERE kind = 'sales_invoice' AND owner_type = 'sales_order' AND "
      "owner_id = ?1 ORDER BY id LIMIT 1",
      [](const db::Statement& st) { return st.get_int64(0); }, order_id);
}

int64_t save_invoice_asset(db::Connection& db, int64_t order_id, const StoredInvoice& file) {
  if (std::optional<int64_t> id = invoice_asset_of(db, order_id)) {
    db.execute(
        "UPDATE assets SET path = ?1, original_name = ?2, mime = 'application/pdf', bytes = ?3, "
        "sha256 = ?4 WHERE id = ?5",
        file.stored_path, file.file_name, file.bytes, file.sha256, *id);
    return *id;
  }
  db.execute(
      "INSERT INTO assets (kind, owner_type, owner_id, path, original_name, mime, bytes, sha256) "
      "VALUES ('sales_invoice', 'sales_order', ?1, ?2, ?3, 'application/pdf', ?4, ?5)",
      order_id, file.stored_path, file.file_name, file.bytes, file.sha256);
  return db.last_insert_rowid();
}

}  // namespace

std::optional<std::string> stored_invoice_file_name(db::Connection& db, int64_t order_id) {
  return db.query_opt_text(
      "SELECT original_name FROM assets WHERE kind = 'sales_invoice' AND owner_type = "
      "'sales_order' AND owner_id = ?1 ORDER BY id LIMIT 1",
      order_id);
}

std::optional<std::string> resolve_invoice_brand(db::Connection& db, std::string_view raw_query) {
  if (std::optional<std::string_view> raw = query_param(raw_query, "brand_name")) {
    std::string brand = decode_query_value(*raw);
    if (!text::is_blank(brand)) return brand;
  }
  try {
    return db.query_opt_text("SELECT value FROM app_settings WHERE key = 'brand_name'");
  } catch (const CoreError&) {
    return std::nullopt;  // an unreadable setting prints no brand
  }
}

StoredInvoice store_invoice_file(db::Connection& db, int64_t order_id, std::string_view order_no,
                                 const std::string& pdf, const fs::path& workspace) {
  StoredInvoice stored;
  stored.file_name = "Invoice-" + std::string(order_no) + ".pdf";
  // The number is the core's own "SO-{id}"; a stored one that would name a
  // file outside the folder is refused, never followed.
  if (stored.file_name.find('/') != std::string::npos || order_no.find('\0') != order_no.npos) {
    throw CoreError::validation("order number " + std::string(order_no) +
                                " cannot name an invoice file");
  }
  std::error_code ec;
  // Opened beneath the workspace: a link planted as exports/ is refused.
  const fs::path exports_folder = workspace_subfolder(workspace, "exports");
  const fs::path path = exports_folder / stored.file_name;
  const fs::path fresh = exports_folder / ("." + stored.file_name + ".part");
  write_whole_file(fresh, pdf);
  RemoveUnlessKept guard(fresh);
  stored.path = text::to_utf8_lossy(path.string());
  stored.stored_path = stored_workspace_path("exports", stored.file_name);
  stored.bytes = static_cast<int64_t>(pdf.size());
  stored.sha256 = sha256_hex(pdf);

  db::Transaction tx(db);
  stored.asset_id = save_invoice_asset(db, order_id, stored);
  fs::rename(fresh, path, ec);
  if (ec) throw CoreError::io(path.string() + ": " + ec.message());
  guard.now_at(path);
  tx.commit();
  guard.keep();
  return stored;
}

ApiReply handle_get_sales_orders_invoice(CoreState& core, std::string_view id_segment,
                                         std::string_view raw_query) {
  const int64_t id = parse_path_id(id_segment);
  const fs::path& workspace = require_workspace_dir(core);
  const std::optional<std::string> brand = resolve_invoice_brand(core.db, raw_query);
  const std::string now = db::db_now_iso8601(core.db);
  const std::string pdf =
      render_invoice_pdf(core.db, id, brand, format_display_date(now), to_pdf_date(now));
  std::optional<SalesOrder> order = load_sales_order(core.db, id);
  if (!order) throw CoreError::not_found("sales order", id);
  const StoredInvoice stored = store_invoice_file(core.db, id, order->order_no, pdf, workspace);
  return ok_reply(Json{{"invoice",
                        {{"asset_id", stored.asset_id},
                         {"bytes", stored.bytes},
                         {"file_name", stored.file_name},
                         {"order_no", order->order_no},
                         {"path", stored.path},
                         {"sales_order_id", id},
                         {"sha256", stored.sha256}}}});
}

}  // namespace loomaris::sales
