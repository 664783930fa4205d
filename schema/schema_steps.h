// Every change this program made to the schema after the 20 versioned migrations and the runtime
// upgrades, as one numbered list: the schema of step N is the migrations, the runtime upgrades and
// steps 21..N. A step runs once per file, in order, in its own transaction, and is recorded with
// its checksum; the list only grows, and a step once released is never edited (a test pins the
// checksums): a later change is a new step.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace bridge {
class Connection;
}

namespace schema {

class UpgradeProgress;

struct SchemaStep {
  std::int64_t version;
  std::string_view description;
  // Run as one script when not empty. Written so a file that already has the change (made before
  // steps were recorded) passes through unchanged: IF NOT EXISTS throughout.
  std::string_view sql;
  // For a change SQL cannot say: probing first, so a file that already has it is left alone.
  void (*run)(bridge::Connection&, UpgradeProgress&) = nullptr;
  // What the checksum of a step without SQL is taken over; names its revision.
  std::string_view revision = {};
  // Table rebuilds run with foreign keys off, and the links are checked before the commit.
  bool foreign_keys_off = false;
};

// In version order, without gaps, starting at kFirstSchemaStep.
std::span<const SchemaStep> schema_steps();

inline constexpr std::int64_t kFirstSchemaStep = 21;

}  // namespace schema
