#include "support/fixed_clock.hpp"

#include <sqlite3.h>

#include <atomic>
#include <charconv>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>

namespace loomaris::test {
namespace {

// Julian day number times 86,400,000 (milliseconds), as SQLite's VFS clock
// reports it; 0 means "not fixed, ask the real clock".
std::atomic<sqlite3_int64> fixed_ms{0};
sqlite3_vfs* real_vfs = nullptr;
sqlite3_vfs clock_vfs;

int current_time_int64(sqlite3_vfs*, sqlite3_int64* out) {
  sqlite3_int64 fixed = fixed_ms.load();
  if (fixed != 0) {
    *out = fixed;
    return SQLITE_OK;
  }
  if (real_vfs->iVersion >= 2 && real_vfs->xCurrentTimeInt64 != nullptr) {
    return real_vfs->xCurrentTimeInt64(real_vfs, out);
  }
  double days = 0;
  int rc = real_vfs->xCurrentTime(real_vfs, &days);
  *out = static_cast<sqlite3_int64>(days * 86400000.0);
  return rc;
}

int current_time(sqlite3_vfs* vfs, double* out) {
  sqlite3_int64 ms = 0;
  int rc = current_time_int64(vfs, &ms);
  *out = static_cast<double>(ms) / 86400000.0;
  return rc;
}

void install_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    real_vfs = sqlite3_vfs_find(nullptr);
    if (real_vfs == nullptr) throw std::runtime_error("no default SQLite VFS");
    clock_vfs = *real_vfs;
    clock_vfs.zName = "loomaris-test-clock";
    clock_vfs.pNext = nullptr;
    clock_vfs.xCurrentTime = current_time;
    if (clock_vfs.iVersion >= 2) clock_vfs.xCurrentTimeInt64 = current_time_int64;
    if (sqlite3_vfs_register(&clock_vfs, 1) != SQLITE_OK) {
      throw std::runtime_error("could not register the test clock");
    }
  });
}

int read_number(std::string_view text, std::size_t at, std::size_t width) {
  int value = 0;
  if (at + width > text.size()) throw std::invalid_argument("FixedClock: short time text");
  auto [end, ec] = std::from_chars(text.data() + at, text.data() + at + width, value);
  if (ec != std::errc() || end != text.data() + at + width) {
    throw std::invalid_argument("FixedClock: time text is not YYYY-MM-DD[Thh:mm:ss]");
  }
  return value;
}

// Days from the civil date to 1970-01-01 (proleptic Gregorian).
std::int64_t days_from_civil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return static_cast<std::int64_t>(era) * 146097 + doe - 719468;
}

sqlite3_int64 julian_ms(std::string_view utc) {
  const int year = read_number(utc, 0, 4);
  const int month = read_number(utc, 5, 2);
  const int day = read_number(utc, 8, 2);
  int hour = 0, minute = 0, second = 0;
  if (utc.size() > 10) {
    hour = read_number(utc, 11, 2);
    minute = read_number(utc, 14, 2);
    second = read_number(utc, 17, 2);
  }
  // The Unix epoch is Julian day 2440587.5.
  const std::int64_t unix_seconds =
      days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  return static_cast<sqlite3_int64>(unix_seconds) * 1000 + 210866760000000LL;
}

// A connection keeps the VFS it was opened with, so the clock is installed
// as the default before any test opens a workspace: at start-up of every
// test program that uses FixedClock.
const bool installed_at_start = (install_once(), true);

}  // namespace

FixedClock::FixedClock(std::string_view utc) {
  (void)installed_at_start;
  set(utc);
}

FixedClock::~FixedClock() {
  fixed_ms.store(0);
}

void FixedClock::set(std::string_view utc) {
  fixed_ms.store(julian_ms(utc));
}

}  // namespace loomaris::test
