// Every statement a connection starts while a trace lives: how many, and
// their texts.
#pragma once

#include <sqlite3.h>

#include <set>
#include <string>
#include <utility>

#include "db/sqlite.hpp"

namespace loomaris::testing {

class StatementTrace {
 public:
  explicit StatementTrace(db::Connection& db) : db_(db) {
    sqlite3_trace_v2(db_.raw(), SQLITE_TRACE_STMT, &StatementTrace::record, this);
  }
  ~StatementTrace() { sqlite3_trace_v2(db_.raw(), 0, nullptr, nullptr); }
  StatementTrace(const StatementTrace&) = delete;
  StatementTrace& operator=(const StatementTrace&) = delete;

  // The texts of the statements started so far, each once; the trace keeps counting.
  std::set<std::string> take() { return std::move(texts_); }
  // How many statements have started, a statement run twice counted twice.
  int count() const { return count_; }

 private:
  static int record(unsigned, void* self, void* statement, void*) {
    auto* trace = static_cast<StatementTrace*>(self);
    ++trace->count_;
    const char* text = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (text) trace->texts_.insert(text);
    return 0;
  }
  db::Connection& db_;
  std::set<std::string> texts_;
  int count_ = 0;
};

}  // namespace loomaris::testing
