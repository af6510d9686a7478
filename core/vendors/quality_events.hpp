// Recording a vendor's quality event and the blacklist rule: every pass or
// fail is kept, and the fail after which a vendor has two or more fails on
// record blacklists it for good. Passes do not offset fails, and nothing sets
// a vendor back. Production's quality checks record their results here too,
// inside their own transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "db/sqlite.hpp"

namespace loomaris::vendors {

enum class QcResult { Pass, Fail };

struct QcEventInput {
  int64_t vendor_id = 0;
  std::optional<int64_t> style_id;
  QcResult result = QcResult::Pass;
  std::optional<std::string> aql_level;
  std::optional<std::string> note;
};

struct QcRecorded {
  int64_t event_id = 0;
  int64_t fail_count = 0;        // every fail of the vendor on record, this one included
  bool blacklisted_now = false;  // this call blacklisted the vendor
};

// Records the event and runs the rule, statement by statement, inside
// whatever transaction the caller holds (it opens none of its own). Not found
// for "vendor" when there is no such vendor; a style id that names no style
// fails the foreign key (a constraint error) and records nothing.
QcRecorded record_vendor_qc_event(db::Connection& db, const QcEventInput& input);

}  // namespace loomaris::vendors
