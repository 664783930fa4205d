CREATE TABLE IF NOT EXISTS crop_records (
    id TEXT PRIMARY KEY,
    crop_cycle_id TEXT NOT NULL,
    farm_id TEXT NOT NULL,
    record_type TEXT NOT NULL,
    record_date DATE NOT NULL,
    data TEXT NOT NULL,
    notes TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL,
    FOREIGN KEY (crop_cycle_id) REFERENCES crop_cycles (id) ON DELETE CASCADE,
    FOREIGN KEY (farm_id) REFERENCES farms (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_crop_records_crop_cycle_id ON crop_records (crop_cycle_id);
CREATE INDEX IF NOT EXISTS idx_crop_records_farm_id ON crop_records (farm_id);
CREATE INDEX IF NOT EXISTS idx_crop_records_type ON crop_records (record_type);
CREATE INDEX IF NOT EXISTS idx_crop_records_date ON crop_records (record_date);
