// Applies bound migrations to one connection, exactly once each, recording them in the
// bookkeeping table "_ploverly_migrations". Throws std::runtime_error with the runner's texts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "bridge/migration.h"

namespace bridge {

class Connection;

inline constexpr char kMigrationsTable[] = "_ploverly_migrations";

// Refuses a database left half-migrated, an applied version missing from `migrations` and an
// applied script whose text changed; then applies each pending "up" migration in list order,
// each in its own transaction. Stops at the first failure.
// Refuses (before writing anything) a file that holds another application's tables: neither the
// bookkeeping table nor the users and farms tables.
void run_migrations(Connection& connection, const std::vector<Migration>& migrations);

// True when the file has tables but none that mark it as ours (see run_migrations).
bool holds_foreign_schema(Connection& connection);

// The 48-byte SHA-384 digest of a script's exact bytes, as stored in the checksum column.
std::string migration_checksum(std::string_view sql);

}  // namespace bridge
