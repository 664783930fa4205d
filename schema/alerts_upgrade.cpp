#include "schema/alerts_upgrade.h"

namespace schema {

const char kCreateAlertTablesSql[] =
    // One row per account, farm and alert ("<kind>:<record id>"): hidden while `day` is today.
    "CREATE TABLE IF NOT EXISTS alert_dismissals (\n"
    "  user_id TEXT NOT NULL,\n"
    "  farm_id TEXT NOT NULL,\n"
    "  alert_key TEXT NOT NULL,\n"
    "  day TEXT NOT NULL,\n"
    "  PRIMARY KEY (user_id, farm_id, alert_key),\n"
    "  FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE CASCADE,\n"
    "  FOREIGN KEY (farm_id) REFERENCES farms(id) ON DELETE CASCADE\n"
    ");\n"
    // The account's alert choices; an account without a row has the daily reminder on.
    "CREATE TABLE IF NOT EXISTS alert_settings (\n"
    "  user_id TEXT PRIMARY KEY,\n"
    "  daily_reminder INTEGER NOT NULL DEFAULT 1,\n"
    "  updated_at TEXT NOT NULL,\n"
    "  FOREIGN KEY (user_id) REFERENCES users(id) ON DELETE CASCADE\n"
    ");\n"
    // Open tasks by due day, in the order listed: years of completed tasks are not in it, so the
    // planner prefers it to the task list's own index.
    "CREATE INDEX IF NOT EXISTS idx_tasks_open_due ON tasks (farm_id, due_date, title, id) "
    "WHERE status IS NOT 'completed';\n"
    "CREATE INDEX IF NOT EXISTS idx_inventory_farm_status ON inventory (farm_id, status);\n"
    // Stock still held, by expiry day.
    "CREATE INDEX IF NOT EXISTS idx_inventory_held_expiry ON inventory (farm_id, expiry_date) "
    "WHERE quantity > 0;\n"
    "CREATE INDEX IF NOT EXISTS idx_equipment_farm_next_maintenance "
    "ON equipment (farm_id, next_maintenance);\n"
    "CREATE INDEX IF NOT EXISTS idx_livestocks_farm_next_checkup "
    "ON livestocks (farm_id, next_checkup_date);\n"
    "CREATE INDEX IF NOT EXISTS idx_livestocks_pregnant_due ON livestocks "
    "(farm_id, breeding_due_date) WHERE breeding_status = 'pregnant';\n"
    // Unpaid sales by date, whatever their payment status.
    "CREATE INDEX IF NOT EXISTS idx_sales_farm_payment_date "
    "ON sales (farm_id, payment_status, sale_date);\n";

}  // namespace schema
