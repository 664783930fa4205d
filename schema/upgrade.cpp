#include "schema/upgrade.h"

#include <vector>

#include "schema/deleted_records_table.h"
#include "schema/runtime_upgrades.h"
#include "schema/schema_steps.h"
#include "schema/step_runner.h"
#include "schema/upgrade_progress.h"

namespace schema {

void upgrade_schema(bridge::Connection& connection, UpgradeProgress& progress) {
  // Before anything writes: a file of a newer program is refused untouched.
  const std::vector<const SchemaStep*> pending = pending_schema_steps(connection, schema_steps());
  progress.begin({}, 0);
  ProgressScope scope(progress);
  // Every open, as for any file; their back-fills read only the rows still empty (step 31).
  run_runtime_upgrades(connection);
  apply_schema_steps(connection, pending, progress);
  purge_deleted_records(connection);
}

}  // namespace schema
