// The unversioned upgrades the data service applies once per process after the versioned
// migrations: probes the live schema and creates or alters only what is missing.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

// Never throws: failures are logged and the connection stays usable.
void run_runtime_upgrades(bridge::Connection& connection);

}  // namespace schema
