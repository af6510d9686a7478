#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stdexcept>

#include "db/sqlite.hpp"
#include "support/workspace_fixture.hpp"

namespace loomaris {
namespace {

class SqliteWrapper : public ::testing::Test {
 protected:
  void SetUp() override {
    db.exec(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, i INTEGER, r REAL, s TEXT, b BLOB);"
        "INSERT INTO t (id, i, r, s, b) VALUES (1, 7, 2.5, 'x', x'00ff'), (2, NULL, 3, 'y', NULL);"
        "INSERT INTO t (id, s) VALUES (3, CAST(x'ff' AS TEXT));");
  }
  db::Connection db = db::Connection::open_in_memory();
};

TEST_F(SqliteWrapper, StrictColumnReads) {
  auto st = db.prepare("SELECT i, r, s, b FROM t WHERE id = ?1");
  st.bind(1, int64_t{1});
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.get_int64(0), 7);
  EXPECT_EQ(st.get_double(1), 2.5);
  EXPECT_EQ(st.get_text(2), "x");
  EXPECT_EQ(st.get_blob(3), (db::Blob{0x00, 0xff}));
  EXPECT_THROW(st.get_int64(1), CoreError);  // REAL is not INTEGER
  EXPECT_THROW(st.get_text(0), CoreError);   // INTEGER is not TEXT
  EXPECT_DOUBLE_EQ(st.get_double(0), 7.0);   // an INTEGER reads as REAL
  EXPECT_FALSE(st.step());

  st.reset();
  st.bind(1, int64_t{2});
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.get_opt_int64(0), std::nullopt);
  EXPECT_THROW(st.get_int64(0), CoreError);  // NULL for a non-optional read
  EXPECT_EQ(st.get_opt_blob(3), std::nullopt);

  auto bad = db.prepare("SELECT s FROM t WHERE id = 3");
  ASSERT_TRUE(bad.step());
  EXPECT_THROW(bad.get_text(0), CoreError);  // not UTF-8
}

TEST_F(SqliteWrapper, BindsEveryKindByNumber) {
  std::optional<std::string> none;
  db.execute("INSERT INTO t (id, i, r, s, b) VALUES (?1, ?2, ?3, ?4, ?5)", int64_t{10}, true, 0.5,
             std::string("it's; DROP TABLE t"), db::Blob{1, 2});
  db.execute("INSERT INTO t (id, s) VALUES (?2, ?1)", none, int64_t{11});
  EXPECT_EQ(db.query_int64("SELECT i FROM t WHERE id = ?1", int64_t{10}), 1);
  EXPECT_EQ(db.query_opt_text("SELECT s FROM t WHERE id = ?1", int64_t{10}), "it's; DROP TABLE t");
  EXPECT_EQ(db.query_opt_text("SELECT s FROM t WHERE id = ?1", int64_t{11}), std::nullopt);
  try {
    db.query_int64("SELECT i FROM t WHERE id = 999");
    ADD_FAILURE();
  } catch (const CoreError& e) {
    EXPECT_EQ(e.kind(), CoreErrorKind::Sql);
    EXPECT_FALSE(e.is_constraint_failure());
  }
}

TEST_F(SqliteWrapper, TransactionRollsBackUnlessCommitted) {
  {
    db::Transaction tx(db);
    db.execute("DELETE FROM t");
  }
  EXPECT_EQ(db.query_int64("SELECT COUNT(*) FROM t"), 3);
  {
    db::Transaction tx(db);
    db.execute("DELETE FROM t WHERE id = 3");
    {
      db::Transaction inner(db);  // a savepoint inside the open transaction
      db.execute("DELETE FROM t");
    }
    EXPECT_EQ(db.query_int64("SELECT COUNT(*) FROM t"), 2);
    tx.commit();
  }
  EXPECT_EQ(db.query_int64("SELECT COUNT(*) FROM t"), 2);
  EXPECT_FALSE(db.in_transaction());
}

// A second program's connection on the same file: its writes fail at once
// while the first holds the write lock, instead of waiting.
TEST(InWriteTransaction, HoldsTheWriteLockFromTheStartAndKeepsARefusalsWrites) {
  testing::TempDir dir;
  const auto file = dir.path() / "w.db";
  db::Connection db = db::Connection::open(file);
  db::use_write_ahead_log(db);
  db.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)");
  db::Connection other = db::Connection::open(file);
  sqlite3_busy_timeout(other.raw(), 0);
  auto other_can_write = [&] {
    try {
      other.execute("INSERT INTO t (v) VALUES ('other')");
      return true;
    } catch (const CoreError&) {
      return false;
    }
  };

  // Before the step has written anything, the lock is already held.
  const int64_t result = db::in_write_transaction(db, [&] {
    EXPECT_FALSE(other_can_write());
    db.execute("INSERT INTO t (v) VALUES ('answered')");
    return int64_t{7};
  });
  EXPECT_EQ(result, 7);
  EXPECT_FALSE(db.in_transaction());
  EXPECT_TRUE(other_can_write());

  // A refusal goes on, and what was written before it stays (the audit row of
  // a denial); a savepoint inside it has undone its own part.
  EXPECT_THROW(db::in_write_transaction(db,
                                        [&] {
                                          db.execute("INSERT INTO t (v) VALUES ('denied')");
                                          db::Transaction inner(db);
                                          db.execute("INSERT INTO t (v) VALUES ('inner')");
                                          throw CoreError::forbidden("no");
                                        }),
               CoreError);
  // Any other failure leaves nothing.
  EXPECT_THROW(db::in_write_transaction(db,
                                        [&] {
                                          db.execute("INSERT INTO t (v) VALUES ('broken')");
                                          throw std::runtime_error("half-way");
                                        }),
               std::runtime_error);
  EXPECT_FALSE(db.in_transaction());
  EXPECT_EQ(*db.query_opt_text("SELECT group_concat(v, ',') FROM (SELECT v FROM t ORDER BY id)"),
            "answered,other,denied");
}

TEST_F(SqliteWrapper, CachedStatementsNestWithoutClobbering) {
  const std::string sql = "SELECT id FROM t ORDER BY id";
  auto outer = db.cached(sql);
  ASSERT_TRUE(outer.step());
  {
    auto inner = db.cached(sql);  // the cached one is busy: a fresh copy
    int rows = 0;
    while (inner.step()) ++rows;
    EXPECT_EQ(rows, 3);
  }
  EXPECT_EQ(outer.get_int64(0), 1);
  ASSERT_TRUE(outer.step());
  EXPECT_EQ(outer.get_int64(0), 2);
}

TEST_F(SqliteWrapper, ForeignKeysAreOn) {
  EXPECT_EQ(db.query_int64("PRAGMA foreign_keys"), 1);
  EXPECT_TRUE(db.table_exists("t"));
  EXPECT_FALSE(db.table_exists("T2"));
}

}  // namespace
}  // namespace loomaris
