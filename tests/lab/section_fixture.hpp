// A workspace with one pack for the section save suites: saves go through the
// router as the interface sends them, and what they leave is read with the
// sqlite3 shell.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "base/api_reply.hpp"
#include "lab/lab_fixture.hpp"

namespace loomaris::testing {

class SectionBench {
 public:
  // A pack with the size set S, M and its first working version.
  SectionBench();

  db::Connection& db() { return ws_.core().db; }
  TestWorkspace& ws() { return ws_; }
  int64_t pack() const { return pack_; }
  // The pack's current version.
  int64_t version();

  // PUT /tech-packs/{pack}/{section} with the body's JSON text (none when empty).
  ApiReply put(std::string_view section, std::string_view body,
               std::optional<int64_t> pack = std::nullopt);
  // "ok" for a 200, else "{status} {code}: {message}".
  std::string outcome(std::string_view section, std::string_view body,
                      std::optional<int64_t> pack = std::nullopt);

  // What `sqlite3 -quote` prints for the statements on the workspace file.
  std::string shell(const std::string& sql);
  // Every row a save could touch: the content tables of every version, the
  // link tables, cost lines, the versions with their seals and the revisions.
  std::string state();
  // The seal of the current version.
  std::string seal();
  // The revisions of the pack: "{event} {note} {summary}" per line.
  std::string revisions();

 private:
  TestWorkspace ws_;
  int64_t pack_ = 0;
};

// One refused save: the body and the outcome it must give.
struct RefusedSave {
  const char* name;
  std::string body;
  std::string outcome;
};

// Each save is refused as listed and leaves state() as it was.
void expect_refused(SectionBench& bench, std::string_view section,
                    std::initializer_list<RefusedSave> cases);

}  // namespace loomaris::testing
