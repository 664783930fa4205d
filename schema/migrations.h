// The 20 versioned migrations, embedded byte for byte from schema/migrations/*.sql at build time.
#pragma once

#include <vector>

#include "bridge/migration.h"

namespace schema {

// In version order; bound to "sqlite:acrewise.db" by the host.
const std::vector<bridge::Migration>& versioned_migrations();

}  // namespace schema
