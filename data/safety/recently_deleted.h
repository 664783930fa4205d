// "Recently deleted": a farm's deleted_records entries and putting one back.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace data {

class DatabaseService;

// The farm's entries of the keep period, newest first: {id, kind, label, record_id, deleted_at,
// deleted_by (the account's name, or null), counts ({table: rows, links: emptied links})}.
nlohmann::ordered_json list_deleted_records(DatabaseService& service, const std::string& farm_id);

// Puts the entry's rows back with their ids in one transaction (parents before children), fills
// the emptied links whose rows still exist and are still empty, and drops the entry. Refused with
// a message naming the record when a parent a row needs is gone or a unique value is now taken;
// nothing changes then. Returns {kind, record_id}.
nlohmann::ordered_json restore_deleted_record(DatabaseService& service,
                                              const std::string& entry_id);

}  // namespace data
