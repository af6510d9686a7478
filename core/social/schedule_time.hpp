// When a post goes out, as the scheduler sends it: an ISO date, or an ISO date,
// "T" or a space, and a time of day "hh:mm", "hh:mm:ss" or "hh:mm:ss.fff…",
// optionally ending "Z" (UTC). The whole text is read: anything else after the
// date is refused, since the due list reads the date through SQLite's date(),
// which gives NULL for a text it cannot read and would drop the post.
#pragma once

#include <string_view>

namespace loomaris::social {

bool is_iso_date_or_datetime(std::string_view text);

}  // namespace loomaris::social
