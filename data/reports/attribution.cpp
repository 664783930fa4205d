#include "data/reports/attribution.h"

namespace data::reports {

const std::string& sale_direct_cycle_sql() {
  static const std::string sql =
      "(SELECT direct.id FROM crop_cycles direct WHERE direct.id = sales.crop_cycle_id AND "
      "direct.farm_id = sales.farm_id)";
  return sql;
}

const std::string& sale_traced_cycle_sql() {
  static const std::string sql =
      "(SELECT traced.id FROM inventory item JOIN harvest_batches batch ON batch.id = "
      "item.harvest_batch_id JOIN crop_cycles traced ON traced.id = batch.crop_cycle_id WHERE "
      "item.id = sales.inventory_id AND traced.farm_id = sales.farm_id)";
  return sql;
}

const std::string& sale_cycle_sql() {
  static const std::string sql =
      "coalesce(" + sale_direct_cycle_sql() + ", " + sale_traced_cycle_sql() + ")";
  return sql;
}

const std::string& expense_amount_sql() {
  static const std::string sql =
      "(CASE WHEN typeof(expenses.amount) IN ('integer', 'real') THEN expenses.amount ELSE 0 END)";
  return sql;
}

const std::string& expense_cycle_sql() {
  static const std::string sql =
      "(SELECT linked.id FROM crop_cycles linked WHERE linked.id = expenses.crop_cycle_id AND "
      "linked.farm_id = expenses.farm_id)";
  return sql;
}

const std::string& expense_animal_type_sql() {
  static const std::string sql =
      "(CASE WHEN " + expense_cycle_sql() +
      " IS NULL THEN coalesce(nullif(expenses.livestock_type, ''), (SELECT nullif(animal.type, "
      "'') FROM livestocks animal WHERE animal.id = expenses.livestock_id AND animal.farm_id = "
      "expenses.farm_id)) END)";
  return sql;
}

}  // namespace data::reports
