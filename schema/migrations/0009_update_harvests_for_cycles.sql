CREATE TABLE IF NOT EXISTS harvests_new (
    id TEXT PRIMARY KEY,
    crop_cycle_id TEXT NOT NULL,
    farm_id TEXT NOT NULL,
    harvest_date TEXT NOT NULL,
    actual_yield REAL,
    yield_unit TEXT NOT NULL,
    quality_grade TEXT,
    harvest_notes TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (crop_cycle_id) REFERENCES crop_cycles (id) ON DELETE CASCADE,
    FOREIGN KEY (farm_id) REFERENCES farms (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_harvests_new_crop_cycle_id ON harvests_new (crop_cycle_id);
CREATE INDEX IF NOT EXISTS idx_harvests_new_farm_id ON harvests_new (farm_id);
CREATE INDEX IF NOT EXISTS idx_harvests_new_harvest_date ON harvests_new (harvest_date);
CREATE INDEX IF NOT EXISTS idx_harvests_new_quality_grade ON harvests_new (quality_grade);

DROP TABLE IF EXISTS harvests;

ALTER TABLE harvests_new RENAME TO harvests;
