// What every data benchmark starts from: a scratch data folder with the versioned migrations
// bound, behind a DatabaseService. The folder goes with the object.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "bridge/bridge.h"
#include "data/database_service.h"
#include "data/farms/farms.h"

namespace bench_support {

struct ScratchDatabase {
  ScratchDatabase();
  ~ScratchDatabase();
  ScratchDatabase(const ScratchDatabase&) = delete;
  ScratchDatabase& operator=(const ScratchDatabase&) = delete;

  // An owner account (created on first use) and a new farm of theirs; returns the farm's id.
  std::string add_farm(const std::string& name = "Farm",
                       const std::string& farm_type = data::kDefaultFarmType);

  std::filesystem::path dir;
  std::unique_ptr<bridge::Bridge> bridge;
  std::unique_ptr<data::DatabaseService> service;
  std::string owner_id;
};

}  // namespace bench_support
