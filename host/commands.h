// The host's own nine commands, called by bare name. They never open the database: the page
// does all its work through the bridge and the data operations.
#pragma once

#include <filesystem>

namespace ipc {
class Dispatcher;
}

namespace host {

// `database_path` is what get_database_path answers: the data folder joined with "acrewise.db".
void register_host_commands(ipc::Dispatcher& dispatcher, std::filesystem::path database_path);

}  // namespace host
