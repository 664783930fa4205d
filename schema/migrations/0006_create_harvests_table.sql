CREATE TABLE IF NOT EXISTS harvests (
    id TEXT PRIMARY KEY,
    crop_id TEXT NOT NULL,
    farm_id TEXT NOT NULL,
    harvest_date TEXT NOT NULL,
    actual_yield REAL,
    yield_unit TEXT NOT NULL,
    quality_grade TEXT,
    harvest_notes TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (crop_id) REFERENCES crops (id) ON DELETE CASCADE,
    FOREIGN KEY (farm_id) REFERENCES farms (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_harvests_crop_id ON harvests (crop_id);
CREATE INDEX IF NOT EXISTS idx_harvests_farm_id ON harvests (farm_id);
CREATE INDEX IF NOT EXISTS idx_harvests_harvest_date ON harvests (harvest_date);
CREATE INDEX IF NOT EXISTS idx_harvests_quality_grade ON harvests (quality_grade);
