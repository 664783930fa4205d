#include "bridge/connection.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <list>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "bridge/errors.h"
#include "bridge/statement.h"
#include "bridge/text_fold.h"
#include "core/files.h"
#include "core/log.h"

namespace bridge {
namespace {

constexpr std::size_t kStatementCacheSize = 64;
// Another process (or a second Bridge on the same file) may hold the write lock briefly.
constexpr int kBusyTimeoutMs = 5000;

constexpr char kJournalModeSql[] = "PRAGMA journal_mode = WAL";
constexpr char kForeignKeysSql[] = "PRAGMA foreign_keys = ON";

struct DatabaseCloser {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

struct CachedStatement {
  std::string sql;
  StatementPtr statement;
  // For parameter slot i (1-based) the 0-based index into `values` it reads.
  std::vector<std::size_t> value_of_slot;
  // The highest parameter number the text uses; more values than this is an error.
  std::size_t values_used = 0;
  // The result's column names as read when SQLite's count of automatic re-preparations (a
  // schema change may re-prepare "SELECT *" with other columns) stood at `names_reprepare`.
  std::vector<std::string> names;
  int names_reprepare = -1;
  bool distinct_names = true;
};

bool all_digits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Maps each parameter slot to the value it takes: "$k" and "?k" by number, a bare "?" by its
// slot (SQLite numbers those after the highest slot so far, which is what "next value" means).
void map_parameters(CachedStatement& cached) {
  int slots = sqlite3_bind_parameter_count(cached.statement.get());
  cached.value_of_slot.resize(static_cast<std::size_t>(slots));
  for (int slot = 1; slot <= slots; ++slot) {
    const char* raw_name = sqlite3_bind_parameter_name(cached.statement.get(), slot);
    std::size_t number = static_cast<std::size_t>(slot);
    if (raw_name != nullptr) {
      std::string_view name(raw_name);
      std::string_view digits = name.substr(1);
      if ((name.front() != '$' && name.front() != '?') || !all_digits(digits) ||
          std::from_chars(digits.data(), digits.data() + digits.size(), number).ec != std::errc() ||
          number == 0) {
        throw std::invalid_argument("unsupported parameter " + std::string(name) +
                                    ": use numbered parameters $1, $2, ...");
      }
    }
    cached.value_of_slot[static_cast<std::size_t>(slot - 1)] = number - 1;
    if (number > cached.values_used) cached.values_used = number;
  }
}

bool only_separators(std::string_view text) {
  return text.find_first_not_of(" \t\r\n\f\v;") == std::string_view::npos;
}

// True when `text` holds a statement and not just comments, blanks and empty statements.
bool holds_statement(sqlite3* db, std::string_view text) {
  while (!only_separators(text)) {
    std::string_view rest;
    try {
      if (prepare_statement(db, text, 0, &rest)) return true;
    } catch (const DatabaseError&) {
      return true;  // something that is not a comment follows, valid or not
    }
    if (rest.size() >= text.size()) return false;
    text = rest;
  }
  return false;
}

void bind_value(sqlite3* db, sqlite3_stmt* statement, int slot, const nlohmann::json& value) {
  int rc = SQLITE_OK;
  switch (value.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
      rc = sqlite3_bind_null(statement, slot);
      break;
    case nlohmann::json::value_t::string: {
      // The caller's JSON outlives the step: the statement is reset before we return.
      const auto& text = value.get_ref<const std::string&>();
      rc = sqlite3_bind_text64(statement, slot, text.data(), text.size(), SQLITE_STATIC,
                               SQLITE_UTF8);
      break;
    }
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      rc = sqlite3_bind_double(statement, slot, value.get<double>());
      break;
    case nlohmann::json::value_t::binary: {
      // Never arrives from the page; lets C++ callers store a BLOB.
      const auto& bytes = value.get_binary();
      rc = sqlite3_bind_blob64(statement, slot, bytes.data(), bytes.size(), SQLITE_STATIC);
      break;
    }
    case nlohmann::json::value_t::boolean:
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object: {
      std::string text = value.dump();
      rc = sqlite3_bind_text64(statement, slot, text.data(), text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
      break;
    }
  }
  if (rc != SQLITE_OK) throw DatabaseError::from(db);
}

void bind_values(sqlite3* db, const CachedStatement& cached, const nlohmann::json& values) {
  if (values.size() > cached.values_used) {
    throw DatabaseError(SQLITE_RANGE, sqlite3_errstr(SQLITE_RANGE));
  }
  for (std::size_t slot = 0; slot < cached.value_of_slot.size(); ++slot) {
    std::size_t index = cached.value_of_slot[slot];
    if (index >= values.size()) continue;  // unbound parameters read as NULL
    bind_value(db, cached.statement.get(), static_cast<int>(slot + 1), values[index]);
  }
}

void require_array(const nlohmann::json& values) {
  if (!values.is_array()) {
    throw std::invalid_argument("invalid values: expected an array of parameter values");
  }
}

// `type` is the column's sqlite3_column_type, read once per value by the caller.
nlohmann::ordered_json column_value(sqlite3* db, sqlite3_stmt* statement, int column, int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, column);
    case SQLITE_TEXT: {
      const unsigned char* text = sqlite3_column_text(statement, column);
      if (text == nullptr) throw DatabaseError::from(db);
      return std::string(reinterpret_cast<const char*>(text),
                         static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      int size = sqlite3_column_bytes(statement, column);
      nlohmann::ordered_json array = nlohmann::ordered_json::array();
      array.get_ref<nlohmann::ordered_json::array_t&>().reserve(static_cast<std::size_t>(size));
      for (int i = 0; i < size; ++i) array.push_back(bytes[i]);
      return array;
    }
    default:
      return nullptr;
  }
}

constexpr char kOtherFileRefusal[] =
    "statements that name another file (ATTACH, DETACH, VACUUM INTO, directory pragmas) are not "
    "allowed";

// Creates a missing database file owner-only (SQLite gives its journal and log files the same
// mode) and takes group and other access from one an earlier version left open.
void restrict_file_modes(const std::filesystem::path& file) {
  int fd = core::create_new_file(file, true);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    std::string name = file.string() + suffix;
    struct stat info {};
    if (::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 077) != 0) {
      ::chmod(name.c_str(), info.st_mode & 0700);
    }
  }
}

}  // namespace

// Plain VACUUM attaches a nameless temporary database as the literal '', which names no file
// and stays allowed. Any other argument is refused: SQLite gives the authorizer no name at all
// for a bound parameter or an expression, which can name any file.
int refuse_other_files_authorizer(void*, int action, const char* first, const char*, const char*,
                                  const char*) {
  switch (action) {
    case SQLITE_ATTACH:
      return first && *first == '\0' ? SQLITE_OK : SQLITE_DENY;
    case SQLITE_DETACH:
      return SQLITE_DENY;
    case SQLITE_PRAGMA:
      return first && (strcasecmp(first, "temp_store_directory") == 0 ||
                       strcasecmp(first, "data_store_directory") == 0)
                 ? SQLITE_DENY
                 : SQLITE_OK;
    default:
      return SQLITE_OK;
  }
}

StatementPtr prepare_statement(sqlite3* db, std::string_view sql, unsigned flags,
                               std::string_view* tail) {
  if (sql.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw DatabaseError(SQLITE_TOOBIG, sqlite3_errstr(SQLITE_TOOBIG));
  }
  sqlite3_stmt* raw = nullptr;
  const char* end = nullptr;
  int rc = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), flags, &raw, &end);
  StatementPtr statement(raw);
  if (rc != SQLITE_OK) throw DatabaseError::from(db);
  if (tail != nullptr) {
    *tail = end == nullptr ? std::string_view()
                           : sql.substr(static_cast<std::size_t>(end - sql.data()));
  }
  return statement;
}

struct Connection::Impl {
  // Declared first so it is destroyed last, after every cached statement is finalized.
  std::unique_ptr<sqlite3, DatabaseCloser> db;
  std::list<CachedStatement> recent;  // most recently used first
  std::unordered_map<std::string_view, std::list<CachedStatement>::iterator> by_sql;
  bool other_files_refused = false;

  // The authorizer's refusal reads "not authorized"; say what was refused instead.
  [[noreturn]] void rethrow(const DatabaseError& error) const {
    if (other_files_refused && (error.code() & 0xff) == SQLITE_AUTH) {
      throw DatabaseError(SQLITE_AUTH, kOtherFileRefusal);
    }
    throw error;
  }

  // The cached statement for `sql`, preparing it on a miss; nullptr for SQL with no statement.
  CachedStatement* statement_for(std::string_view sql) {
    if (auto found = by_sql.find(sql); found != by_sql.end()) {
      recent.splice(recent.begin(), recent, found->second);
      return &*found->second;
    }
    std::string_view tail;
    StatementPtr statement = prepare_statement(db.get(), sql, SQLITE_PREPARE_PERSISTENT, &tail);
    if (!statement) return nullptr;
    if (holds_statement(db.get(), tail)) {
      throw std::invalid_argument("only one statement per call is allowed");
    }
    CachedStatement cached{std::string(sql), std::move(statement), {}, 0, {}, -1, true};
    map_parameters(cached);
    recent.push_front(std::move(cached));
    by_sql.emplace(recent.front().sql, recent.begin());
    if (recent.size() > kStatementCacheSize) {
      by_sql.erase(recent.back().sql);
      recent.pop_back();
    }
    return &recent.front();
  }
};

Connection::Connection(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Connection::~Connection() = default;

std::unique_ptr<Connection> Connection::open(const std::filesystem::path& file) {
  auto impl = std::make_unique<Impl>();
  restrict_file_modes(file);
  std::u8string name = file.u8string();
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &raw,
                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  impl->db.reset(raw);
  if (rc != SQLITE_OK) throw DatabaseError::from(raw);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);

  // Reading the mode back also proves the file is a database.
  StatementPtr journal = prepare_statement(raw, kJournalModeSql);
  rc = sqlite3_step(journal.get());
  if (rc != SQLITE_ROW) throw DatabaseError::from(raw);
  const unsigned char* mode = sqlite3_column_text(journal.get(), 0);
  if (mode == nullptr || std::string_view(reinterpret_cast<const char*>(mode)) != "wal") {
    logging::warn("database " + file.string() + " did not switch to write-ahead logging");
  }
  journal.reset();
  if (sqlite3_exec(raw, kForeignKeysSql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    throw DatabaseError::from(raw);
  }
  add_text_functions(raw);
  return std::unique_ptr<Connection>(new Connection(std::move(impl)));
}

std::unique_ptr<Connection> Connection::open_reader(const std::filesystem::path& file) {
  auto impl = std::make_unique<Impl>();
  std::u8string name = file.u8string();
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(reinterpret_cast<const char*>(name.c_str()), &raw, SQLITE_OPEN_READONLY,
                           nullptr);
  impl->db.reset(raw);
  if (rc != SQLITE_OK) throw DatabaseError::from(raw);
  sqlite3_extended_result_codes(raw, 1);
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  add_text_functions(raw);
  return std::unique_ptr<Connection>(new Connection(std::move(impl)));
}

ExecResult Connection::execute(std::string_view sql, const nlohmann::json& values) {
  try {
    require_array(values);
    sqlite3* db = impl_->db.get();
    CachedStatement* cached = impl_->statement_for(sql);
    if (cached == nullptr) return {0, sqlite3_last_insert_rowid(db)};
    sqlite3_stmt* statement = cached->statement.get();
    StatementReset reset(statement);
    bind_values(db, *cached, values);
    std::int64_t changes_before = sqlite3_total_changes64(db);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) throw DatabaseError::from(db);
    // sqlite3_changes64 keeps the count of the last INSERT/UPDATE/DELETE, so a statement that
    // changed nothing (BEGIN, SELECT, DDL) would otherwise report a stale figure.
    std::int64_t rows = sqlite3_total_changes64(db) == changes_before ? 0 : sqlite3_changes64(db);
    return {rows, sqlite3_last_insert_rowid(db)};
  } catch (const DatabaseError& error) {
    impl_->rethrow(error);
  }
}

namespace {

// Roughly what a value costs once it is a JSON value: a blob becomes one number per byte.
std::size_t answer_cost(sqlite3_stmt* statement, int column, int type) {
  constexpr std::size_t kValueCost = 64;
  switch (type) {
    case SQLITE_TEXT:
      return kValueCost + static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    case SQLITE_BLOB:
      return kValueCost + 16 * static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
    default:
      return kValueCost;
  }
}

// Sorting a copy keeps this O(n log n) for the widest rows ("SELECT *" of a 41-column table).
bool all_distinct(const std::vector<std::string>& names) {
  std::vector<std::string_view> sorted(names.begin(), names.end());
  std::sort(sorted.begin(), sorted.end());
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// Reads the names of a stepped statement's columns, unless those read before still hold.
void read_column_names(CachedStatement& cached, int columns) {
  sqlite3_stmt* statement = cached.statement.get();
  const int reprepare = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_REPREPARE, 0);
  if (reprepare == cached.names_reprepare &&
      cached.names.size() == static_cast<std::size_t>(columns)) {
    return;
  }
  std::vector<std::string> names;
  names.reserve(static_cast<std::size_t>(columns));
  for (int column = 0; column < columns; ++column) {
    const char* name = sqlite3_column_name(statement, column);
    if (name == nullptr) throw DatabaseError(SQLITE_NOMEM, sqlite3_errstr(SQLITE_NOMEM));
    names.emplace_back(name);
  }
  cached.distinct_names = all_distinct(names);
  cached.names = std::move(names);
  cached.names_reprepare = reprepare;
}

[[noreturn]] void answer_too_large(const AnswerLimits& limits) {
  throw std::length_error("the answer is too large: a select may return at most " +
                          std::to_string(limits.max_rows) + " rows and about " +
                          std::to_string(limits.max_bytes / (1024 * 1024)) +
                          " MiB; narrow it with WHERE or LIMIT");
}

}  // namespace

nlohmann::ordered_json Connection::select(std::string_view sql, const nlohmann::json& values,
                                          const AnswerLimits& limits) {
  try {
    require_array(values);
    sqlite3* db = impl_->db.get();
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    CachedStatement* cached = impl_->statement_for(sql);
    if (cached == nullptr) return rows;
    sqlite3_stmt* statement = cached->statement.get();
    StatementReset reset(statement);
    bind_values(db, *cached, values);
    int columns = -1;
    std::size_t cost = 0;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
      if (rows.size() >= limits.max_rows) answer_too_large(limits);
      if (columns < 0) {
        // Checked after the first step: a schema change re-prepares the statement inside it,
        // and "SELECT *" may then have more columns than when it was cached.
        columns = sqlite3_column_count(statement);
        read_column_names(*cached, columns);
      }
      const std::vector<std::string>& names = cached->names;
      nlohmann::ordered_json row = nlohmann::ordered_json::object();
      // Room for every column up front: growing an ordered object copies its members.
      auto& members = row.get_ref<nlohmann::ordered_json::object_t&>();
      members.reserve(static_cast<std::size_t>(columns));
      for (int column = 0; column < columns; ++column) {
        const int type = sqlite3_column_type(statement, column);
        cost += answer_cost(statement, column, type);
        if (cost > limits.max_bytes) answer_too_large(limits);
        const std::string& name = names[static_cast<std::size_t>(column)];
        if (cached->distinct_names) {
          members.emplace_back(name, column_value(db, statement, column, type));
        } else {
          // operator[] finds an earlier column of the same name, so the later value wins.
          row[name] = column_value(db, statement, column, type);
        }
      }
      rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) throw DatabaseError::from(db);
    return rows;
  } catch (const DatabaseError& error) {
    impl_->rethrow(error);
  }
}

void Connection::exec_script(std::string_view sql) {
  try {
    sqlite3* db = impl_->db.get();
    while (!only_separators(sql)) {
      std::string_view rest;
      StatementPtr statement = prepare_statement(db, sql, 0, &rest);
      if (statement) {
        int rc;
        while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) throw DatabaseError::from(db);
      }
      if (rest.size() >= sql.size()) break;
      sql = rest;
    }
  } catch (const DatabaseError& error) {
    impl_->rethrow(error);
  }
}

void Connection::refuse_other_files() {
  sqlite3_set_authorizer(impl_->db.get(), refuse_other_files_authorizer, nullptr);
  impl_->other_files_refused = true;
}

bool Connection::in_transaction() const { return sqlite3_get_autocommit(impl_->db.get()) == 0; }

sqlite3* Connection::handle() const { return impl_->db.get(); }

}  // namespace bridge
