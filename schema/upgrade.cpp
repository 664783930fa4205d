#include "schema/upgrade.h"

#include "schema/deleted_records_table.h"
#include "schema/runtime_upgrades.h"
#include "schema/schema_steps.h"
#include "schema/step_runner.h"
#include "schema/upgrade_progress.h"

namespace schema {

void upgrade_schema(bridge::Connection& connection, UpgradeProgress& progress) {
  // The runtime upgrades back-fill whole tables; a file with every step recorded had them long
  // ago, and nothing this program writes leaves those columns empty.
  if (!schema_steps_current(connection, schema_steps())) {
    progress.begin({}, 0);
    struct End {
      UpgradeProgress& progress;
      ~End() { progress.end(); }
    } end{progress};
    run_runtime_upgrades(connection);
    apply_schema_steps(connection, schema_steps(), progress);
  }
  purge_deleted_records(connection);
}

}  // namespace schema
