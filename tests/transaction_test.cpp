/*
 * Checks that work done through a Transaction is kept after commit and undone otherwise, on a real
 * database file. Each test inserts numbered rows through the shared connection, ends a scope in
 * some way and compares the ids that are left. The cases cover a plain commit, scope exit, an
 * exception, a commit that itself fails, and transactions opened while another is already running.
 */
#include "bridge/transaction.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "bridge/connection.h"
#include "bridge/errors.h"
#include "tests/test_support.h"

namespace {

using nlohmann::json;

class TransactionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_->exec_script(
        "CREATE TABLE parents (id INTEGER PRIMARY KEY);"
        "CREATE TABLE items (id INTEGER PRIMARY KEY, parent_id INTEGER REFERENCES parents (id));");
  }

  void insert(int id) { db_->execute("INSERT INTO items (id) VALUES ($1)", json{id}); }

  // Gives the ids in ascending order with a space after each, so rows 1 and 2 read "1 2 " and an
  // empty table reads "".
  std::string ids() {
    std::string out;
    for (const auto& row : db_->select("SELECT id FROM items ORDER BY id")) {
      out += std::to_string(row["id"].get<int>()) + " ";
    }
    return out;
  }

  // Declared before the connection: members are destroyed in reverse order, so the database closes
  // before its folder is deleted.
  testing_support::TempDir temp_;
  std::unique_ptr<bridge::Connection> db_ = bridge::Connection::open(temp_.path() / "t.db");
};

TEST_F(TransactionTest, CommitKeepsAndScopeExitOrExceptionRollsBack) {
  {
    bridge::Transaction transaction(*db_);
    EXPECT_TRUE(db_->in_transaction());
    insert(1);
    transaction.commit();
    EXPECT_FALSE(db_->in_transaction());
    EXPECT_THROW(transaction.commit(), std::logic_error);
  }
  {
    bridge::Transaction transaction(*db_);
    insert(2);
  }
  EXPECT_THROW(
      {
        bridge::Transaction transaction(*db_);
        insert(3);
        insert(1);  // duplicate key: the operation fails half-way
        transaction.commit();
      },
      bridge::DatabaseError);
  EXPECT_FALSE(db_->in_transaction());
  EXPECT_EQ(ids(), "1 ");
}

TEST_F(TransactionTest, FailedCommitRollsBackWithoutThrowingFromTheDestructor) {
  db_->execute("PRAGMA defer_foreign_keys = ON");
  try {
    bridge::Transaction transaction(*db_);
    insert(1);
    db_->execute("INSERT INTO items (id, parent_id) VALUES (2, 99)");  // checked at COMMIT
    // SQLite leaves the transaction open when a deferred foreign key makes COMMIT fail, so a
    // rollback is still needed for the checks after the catch to hold.
    transaction.commit();
    FAIL() << "commit should have failed";
  } catch (const bridge::DatabaseError& e) {
    EXPECT_EQ(e.code(), 787);
  }
  EXPECT_FALSE(db_->in_transaction());
  EXPECT_EQ(ids(), "");
}

TEST_F(TransactionTest, InsideAnOpenTransactionNestsAsSavepoints) {
  // The page began a transaction with an ordinary statement.
  db_->execute("BEGIN TRANSACTION");
  insert(1);
  {
    bridge::Transaction outer(*db_);
    insert(2);
    {
      bridge::Transaction inner(*db_);
      insert(3);
      // Committing the inner one does not make row 3 permanent; it still goes when the outer one
      // is undone.
      inner.commit();
    }
    {
      bridge::Transaction inner(*db_);
      insert(4);
    }  // undoes only 4
    EXPECT_EQ(ids(), "1 2 3 ");
  }  // undoes 2 and 3, keeps the page's 1
  EXPECT_TRUE(db_->in_transaction());
  EXPECT_EQ(ids(), "1 ");
  {
    bridge::Transaction guarded(*db_);
    insert(5);
    guarded.commit();
  }
  db_->execute("ROLLBACK");  // the page's own decision still covers everything in it
  EXPECT_EQ(ids(), "");
}

}  // namespace
