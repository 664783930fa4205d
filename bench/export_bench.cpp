// One export and one import of a data folder's database through the data-safety service, as the
// Settings screen runs them; prints wall seconds, the growth of peak resident memory and the
// archive's size. bench/export_figures.sh runs it beside the standard tools.
//
// Usage: export_bench WORK_DIR   (WORK_DIR/acrewise.db is exported, then imported back over it)
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bridge/bridge.h"
#include "data/database_service.h"
#include "data/safety/data_safety.h"
#include "schema/migrations.h"

namespace {

long peak_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return 0;
}

void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: export_bench WORK_DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  bridge::Bridge bridge(dir);
  bridge.bind_migrations(data::kDatabaseName, schema::versioned_migrations());
  data::DatabaseService service(bridge);
  data::DataSafety safety(service, dir, schema::versioned_migrations(), "bench");
  safety.check_at_start();
  service.getDatabase();

  reset_peak();
  long before = peak_kib();
  auto start = std::chrono::steady_clock::now();
  auto result = safety.export_archive();
  double export_s = seconds_since(start);
  long export_growth = peak_kib() - before;
  std::filesystem::path archive = std::filesystem::path(result["folder"].get<std::string>()) /
                                  result["name"].get<std::string>();

  reset_peak();
  before = peak_kib();
  start = std::chrono::steady_clock::now();
  safety.import_file(archive);
  double import_s = seconds_since(start);
  long import_growth = peak_kib() - before;

  std::printf(
      "export %.2f s, peak growth %.1f MB, archive %.1f MB; import %.2f s, peak growth %.1f MB\n",
      export_s, export_growth / 1024.0, std::filesystem::file_size(archive) / 1048576.0, import_s,
      import_growth / 1024.0);
  std::filesystem::remove(archive);
  return 0;
}
