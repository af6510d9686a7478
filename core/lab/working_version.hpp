// The working version of a pack: the one version that edits change. Every
// edit, view, freeze and export path reaches a pack through
// load_pack_with_current_version, which guarantees the pack has a version
// that is open for edits: a pack without versions gets its first one, and a
// frozen version found as the current one is never handed out for editing.
#pragma once

#include <cstdint>
#include <optional>

#include "db/sqlite.hpp"
#include "lab/pack_records.hpp"
#include "lab/version_content.hpp"

namespace loomaris::lab {

// Makes sure the pack has a version and answers the id of its current one.
// A pack without versions gets version number draft_version_no, labelled
// "v{n}", "Working draft", with the pack's status, source, chart (its version
// and name as the chart row has them now, NULL when the row is gone), base
// size and size set; the pack's pointer names it and its snapshot is sealed,
// all in one transaction. Not found for "tech pack".
int64_t create_first_working_version(db::Connection& db, int64_t pack_id);

// When the current version is frozen (the pack's pointer is NULL or stale and
// the highest-numbered version is sealed), opens the next working version as
// a freeze opens one: number and label one up, a copy of every content row,
// the frozen version superseded by it, the pack pointed at it and its own
// snapshot sealed, in one transaction (joining the caller's, if any); the
// new version records `created_by_user_id`. `frozen_content`, when the
// caller has just read it whole, stands in for reading the copy back: the new
// version's snapshot is made from it, and its rows are left in
// `opened_content` when that is given. Answers the new version's id.
int64_t open_working_version_after(db::Connection& db, const TechPack& pack,
                                   const TechPackVersion& frozen,
                                   std::optional<int64_t> created_by_user_id = std::nullopt,
                                   const VersionContent* frozen_content = nullptr,
                                   VersionContent* opened_content = nullptr);

// The pack and its working version; creates the first working version of a
// pack that has none and opens a new one after a frozen current version.
// The pack is read again after either, so its pointer names the version.
// Not found for "tech pack"; "tech pack version" when no version comes to be.
PackWithVersion load_pack_with_current_version(db::Connection& db, int64_t pack_id);

}  // namespace loomaris::lab
