CREATE TABLE IF NOT EXISTS crop_cycles (
    id TEXT PRIMARY KEY,
    farm_id TEXT NOT NULL,
    crop_type_id TEXT NOT NULL,
    cycle_name TEXT,
    planting_date TEXT,
    expected_harvest_date TEXT,
    actual_harvest_date TEXT,
    area_planted REAL,
    area_unit TEXT NOT NULL DEFAULT 'acres',
    status TEXT NOT NULL DEFAULT 'planned',
    yield_expected REAL,
    yield_actual REAL,
    yield_unit TEXT NOT NULL DEFAULT 'tons',
    notes TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (farm_id) REFERENCES farms (id) ON DELETE CASCADE,
    FOREIGN KEY (crop_type_id) REFERENCES crop_types (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_crop_cycles_farm_id ON crop_cycles (farm_id);
CREATE INDEX IF NOT EXISTS idx_crop_cycles_crop_type_id ON crop_cycles (crop_type_id);
CREATE INDEX IF NOT EXISTS idx_crop_cycles_status ON crop_cycles (status);
CREATE INDEX IF NOT EXISTS idx_crop_cycles_planting_date ON crop_cycles (planting_date);
CREATE INDEX IF NOT EXISTS idx_crop_cycles_harvest_date ON crop_cycles (expected_harvest_date);
