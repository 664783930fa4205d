// Brings an open file to this program's schema: what the data service does once per open, and
// what a restore or import does to its copy before comparing it.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

class UpgradeProgress;

// The runtime upgrades, then the schema steps the file lacks (see step_runner.h; throws its
// UpgradeError, leaving the file as before the step that failed, and refuses a newer program's
// file before anything is written), then the purge of recently-deleted entries past their keep
// period. On a current file nothing of this reads a table whole.
void upgrade_schema(bridge::Connection& connection, UpgradeProgress& progress);

}  // namespace schema
