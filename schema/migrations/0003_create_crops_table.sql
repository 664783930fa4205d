CREATE TABLE IF NOT EXISTS crops (
    id TEXT PRIMARY KEY,
    farm_id TEXT NOT NULL,
    name TEXT NOT NULL,
    variety TEXT,
    planting_date TEXT,
    expected_harvest_date TEXT,
    actual_harvest_date TEXT,
    area_planted REAL,
    area_unit TEXT DEFAULT 'acres',
    status TEXT DEFAULT 'planted',
    yield_expected REAL,
    yield_actual REAL,
    yield_unit TEXT DEFAULT 'tons',
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    FOREIGN KEY (farm_id) REFERENCES farms (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_crops_farm_id ON crops (farm_id);
CREATE INDEX IF NOT EXISTS idx_crops_status ON crops (status);
CREATE INDEX IF NOT EXISTS idx_crops_planting_date ON crops (planting_date);
