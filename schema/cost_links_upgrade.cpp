#include "schema/cost_links_upgrade.h"

#include <string>

#include "bridge/connection.h"
#include "schema/table_probe.h"

namespace schema {
namespace {

struct LinkColumn {
  const char* name;
  const char* definition;
};

// SQLite accepts a REFERENCES clause on an added column when its default is NULL; the parent's
// delete then empties the link instead of taking the cost with it.
constexpr LinkColumn kLinkColumns[] = {
    {"crop_cycle_id", "TEXT REFERENCES crop_cycles(id) ON DELETE SET NULL"},
    {"livestock_id", "TEXT REFERENCES livestocks(id) ON DELETE SET NULL"},
    {"livestock_type", "TEXT"},
};

// The per-link filters of the expenses list and the per-cycle sums read through these.
constexpr const char* kLinkIndexSql[] = {
    "CREATE INDEX IF NOT EXISTS idx_expenses_crop_cycle ON expenses (crop_cycle_id) "
    "WHERE crop_cycle_id IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idx_expenses_livestock ON expenses (livestock_id) "
    "WHERE livestock_id IS NOT NULL",
    "CREATE INDEX IF NOT EXISTS idx_expenses_livestock_type ON expenses (farm_id, livestock_type) "
    "WHERE livestock_type IS NOT NULL",
};

}  // namespace

void add_cost_links(bridge::Connection& connection) {
  for (const LinkColumn& column : kLinkColumns) {
    if (has_column(connection, "expenses", column.name)) continue;
    connection.exec_script(std::string("ALTER TABLE expenses ADD COLUMN ") + column.name + " " +
                           column.definition);
  }
  for (const char* sql : kLinkIndexSql) connection.exec_script(sql);
}

}  // namespace schema
