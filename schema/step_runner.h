// Applies the schema steps a file lacks, once each, recording them in "_ploverly_schema_steps"
// (version, description, installed_on, checksum, execution_time) beside the migration runner's
// own table.
#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "schema/schema_steps.h"

namespace bridge {
class Connection;
}

namespace schema {

class UpgradeProgress;

inline constexpr char kSchemaStepsTable[] = "_ploverly_schema_steps";

// The file cannot be brought to this program's schema; its text is the start screen's message and
// the file is as it was before the step that failed.
class UpgradeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The lowercase hex SHA-384 a step is recorded with: of its SQL, or of its revision text.
std::string step_checksum(const SchemaStep& step);

// The steps not yet recorded, in order. Throws UpgradeError, having written nothing, when the file
// records a step this program does not know (a newer program wrote it), an unknown version, or a
// step whose checksum differs.
std::vector<const SchemaStep*> pending_schema_steps(bridge::Connection& connection,
                                                    std::span<const SchemaStep> steps);

// Runs `pending` in order, each in its own transaction with its record; stops at the first failure
// (that step rolled back) with an UpgradeError naming it. Not inside an open transaction.
void apply_schema_steps(bridge::Connection& connection, std::span<const SchemaStep* const> pending,
                        UpgradeProgress& progress);

}  // namespace schema
