#include "schema/upgrade.h"

#include "schema/deleted_records_table.h"
#include "schema/runtime_upgrades.h"
#include "schema/schema_steps.h"
#include "schema/step_runner.h"
#include "schema/upgrade_progress.h"

namespace schema {

void upgrade_schema(bridge::Connection& connection, UpgradeProgress& progress) {
  // Before anything writes: a file of a newer program is refused untouched.
  const bool current = schema_steps_current(connection, schema_steps());
  progress.begin({}, 0);
  struct End {
    UpgradeProgress& progress;
    ~End() { progress.end(); }
  } end{progress};
  // Every open, as for any file; their back-fills read only the rows still empty (step 31).
  run_runtime_upgrades(connection);
  if (!current) apply_schema_steps(connection, schema_steps(), progress);
  purge_deleted_records(connection);
}

}  // namespace schema
