// Stock that came from no crop cycle (animals, bought-in goods) is sold too, so a sale's
// crop_cycle_id must take NULL. ALTER TABLE cannot drop a NOT NULL, so the sales table is rebuilt.
#pragma once

namespace bridge {
class Connection;
}

namespace schema {

bool sale_crop_cycle_required(bridge::Connection& connection);

// Rebuilds sales as SQLite documents for such changes: a new table from the stored definition with
// only that constraint dropped, every row copied (rowids too, keeping insertion order), the old
// table dropped, the new one renamed, its indexes and triggers recreated. Working from the stored
// text keeps every other column, default, check and foreign key of whichever shape the file has.
// Run with foreign keys off inside a transaction, then check the links; throws when the stored
// definition is not of the shape expected.
void make_sale_crop_cycle_optional(bridge::Connection& connection);

}  // namespace schema
