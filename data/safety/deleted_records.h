// What a delete keeps so it can be undone for thirty days: the record's row, every row the
// schema's ON DELETE CASCADE keys take with it (recursively), and every link the delete empties
// (ON DELETE SET NULL keys, and links the operation empties itself), as one deleted_records entry
// written in the delete's own transaction.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace bridge {
class Connection;
}

namespace data {

// A link the delete operation empties itself instead of letting the schema act: `table`.`column`
// names `parent_table`.`parent_column`. It is kept as an emptied link whatever the schema says.
struct EmptiedLink {
  std::string_view table;
  std::string_view column;
  std::string_view parent_table;
  std::string_view parent_column = "id";
};

// The links the delete of a `kind` empties itself (a crop cycle's sales and stock keep their money
// and trails, losing only the link); empty for kinds the schema's keys handle alone. The delete
// keeps them, and a restore accepts exactly these beyond the schema's keys.
std::span<const EmptiedLink> links_emptied_by(std::string_view kind);

// Writes the entry for deleting row `id` of `table` as a record of `kind` ("expense", ...). Call it
// inside the delete's transaction before any row changes; `now` is the delete's instant. Returns
// the entry's id, or an empty text when no row has `id` (nothing is written).
std::string keep_deleted(bridge::Connection& db, std::string_view kind, std::string_view table,
                         const std::string& id, const std::string& now,
                         std::span<const EmptiedLink> emptied = {});

// Deletes one row, keeping it: one transaction, throws std::runtime_error(`not_found`) when the row
// is gone. Returns the entry's id.
std::string delete_kept(bridge::Connection& db, std::string_view kind, std::string_view table,
                        const std::string& id, std::string_view not_found);

}  // namespace data
