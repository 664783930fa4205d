// Brings an open file to this program's schema: what the data service does once per open, and
// what a restore or import does to its copy before comparing it.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

class UpgradeProgress;

// When a schema step is pending, the runtime upgrades and then the pending steps (see
// step_runner.h; throws its UpgradeError, leaving the file as before the step that failed). A
// current file costs a read of the step records and nothing over its rows. Every open, the
// recently-deleted entries past their keep period go.
void upgrade_schema(bridge::Connection& connection, UpgradeProgress& progress);

}  // namespace schema
