// The binary must carry each migration script byte for byte: the runner stores the SHA-384 of
// the embedded text, so any drift from the files would refuse databases written by other builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "schema/migrations.h"
#include "tests/test_support.h"

namespace {

// The position gives the version: entry 0 is version 1, entry 11 is version 12. A new migration
// needs its description added at the end.
constexpr const char* kDescriptions[] = {
    "create_initial_tables",
    "add_password_field",
    "create_crops_table",
    "create_profiles_table",
    "create_livestocks_table",
    "create_harvests_table",
    "create_crop_types_table",
    "create_crop_cycles_table",
    "update_harvests_for_cycles",
    "create_crop_records_tables",
    "add_measurement_unit_to_profiles",
    "create_inventory_table",
    "create_processing_table",
    "create_sales_table",
    "create_inventory_movements_table",
    "add_reorder_fields",
    "add_farm_type",
    "add_name_variety_to_crop_cycles",
    "create_harvest_batches_table",
    "add_inventory_classification",
};

// Pads the version to four digits, so version 12 gives "0012_create_inventory_table.sql". The
// version must not exceed four digits, because the unsigned subtraction would wrap around.
std::filesystem::path script_path(std::int64_t version, const std::string& description) {
  std::string number = std::to_string(version);
  number.insert(0, 4 - number.size(), '0');
  return std::filesystem::path(PLOVERLY_SOURCE_DIR) / "schema" / "migrations" /
         (number + "_" + description + ".sql");
}

TEST(EmbeddedMigrations, TwentyUpMigrationsInVersionOrder) {
  const auto& migrations = schema::versioned_migrations();
  // Has to be an ASSERT: the loop uses the same index for both lists, and a longer migration list
  // would read past the end of kDescriptions.
  ASSERT_EQ(migrations.size(), std::size(kDescriptions));
  for (std::size_t idx = 0; idx < migrations.size(); ++idx) {
    SCOPED_TRACE(kDescriptions[idx]);
    EXPECT_EQ(migrations[idx].version, static_cast<std::int64_t>(idx + 1));
    EXPECT_EQ(migrations[idx].description, kDescriptions[idx]);
    EXPECT_EQ(migrations[idx].kind, bridge::MigrationKind::kUp);
  }
}

TEST(EmbeddedMigrations, SqlEqualsScriptFilesByteForByte) {
  // Counting the scripts on disk catches one that was added to the folder but not embedded; the
  // loop further down only visits embedded migrations and would miss it.
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(
           std::filesystem::path(PLOVERLY_SOURCE_DIR) / "schema" / "migrations")) {
    if (entry.path().extension() == ".sql") ++files;
  }
  EXPECT_EQ(files, schema::versioned_migrations().size());

  for (const auto& migration : schema::versioned_migrations()) {
    const auto path = script_path(migration.version, migration.description);
    SCOPED_TRACE(path.string());
    // Stops here with the path in the trace when a description and its file name have drifted
    // apart, before the read.
    ASSERT_TRUE(std::filesystem::exists(path));
    const std::string bytes = testing_support::read_file(path);
    EXPECT_EQ(migration.sql, bytes);
    // LF line ends keep the checksums the same on every checkout.
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    EXPECT_EQ(bytes.back(), '\n');
  }
}

}  // namespace
