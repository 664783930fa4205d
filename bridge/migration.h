// One versioned migration as the runner sees it.
#pragma once

#include <cstdint>
#include <string>

namespace bridge {

enum class MigrationKind { kUp, kDown };

struct Migration {
  std::int64_t version = 0;
  std::string description;
  std::string sql;  // the script's exact bytes; its SHA-384 is the stored checksum
  MigrationKind kind = MigrationKind::kUp;
};

}  // namespace bridge
