// The starter content of a pack: what a new pack of record is stocked with
// for its garment class, and the backfill that tops up a working version's
// callouts, quality plan, sample schedule and diagram positions before the
// pack is shown. Starter content goes only into sections that are empty; a
// section a user has saved (even empty) is never filled by the backfill.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/sqlite.hpp"
#include "lab/pack_records.hpp"
#include "lab/version_content.hpp"

namespace loomaris::lab {

// Fills the empty sections of the pack's working version with the starter
// content of the class that `style_text` names, in this order: the size set
// (S to XXL, base size M unless one is stored) when the pack has none; the
// POMs when the version has none, or only one, named "chest", whose values
// the starter chest takes over; the BOM (the fabric facts go into its main
// line); the construction operations; the quality plan when there are
// neither checkpoints nor lab tests; the sample schedule; the missing
// defaults of the details; the callouts; the POMs' diagram positions; last
// the snapshot. The quality plan, schedule and callouts stay empty once a
// user has saved them. The POMs, BOM,
// construction and details go through their section writers, tests and
// revisions included. All of it is one transaction (joining the caller's):
// a failing step leaves the pack as it was. A locked pack is left as it is.
// Answers the class word; not found for "tech pack" and "tech pack version",
// and the writers' refusals.
std::string_view seed_tech_pack_starter_content(db::Connection& db, int64_t pack_id,
                                                std::string_view style_text,
                                                const std::optional<std::string>& fabric,
                                                std::optional<double> gsm,
                                                const std::optional<std::string>& composition);

// Before a pack is shown, approved, frozen or downloaded: gives the working
// version of an unlocked pack the starter callouts, quality plan and sample
// schedule where they are empty and were never saved, and its POMs their
// diagram positions, for the class of the pack's style; refreshes the
// snapshot only when something was written. One transaction (joining the
// caller's). Not found for "tech pack".
void backfill_starter_content(db::Connection& db, int64_t pack_id);

// A pack as it is about to be shown: the pack, its working version and every
// content row of that version.
struct PackToShow {
  PackWithVersion target;
  VersionContent content;
};

// The backfill above, and the pack as it leaves it: the version's sections
// are read once for both, and again only when the backfill wrote. One
// transaction (joining the caller's). Not found for "tech pack".
PackToShow backfill_and_read_pack(db::Connection& db, int64_t pack_id);

}  // namespace loomaris::lab
