// Applies bound migrations to one connection, exactly once each, recording them in the
// bookkeeping table "_ploverly_migrations". Throws std::runtime_error with the runner's texts.
#pragma once

#include <vector>

#include "bridge/migration.h"

namespace bridge {

class Connection;

void run_migrations(Connection& connection, const std::vector<Migration>& migrations);

}  // namespace bridge
