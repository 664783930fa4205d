CREATE TABLE IF NOT EXISTS crop_types (
    id TEXT PRIMARY KEY,
    farm_id TEXT NOT NULL,
    name TEXT NOT NULL,
    variety TEXT,
    category TEXT,
    typical_growing_days INTEGER,
    typical_yield_per_unit REAL,
    yield_unit TEXT NOT NULL DEFAULT 'tons',
    area_unit TEXT NOT NULL DEFAULT 'acres',
    notes TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (farm_id) REFERENCES farms (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_crop_types_farm_id ON crop_types (farm_id);
CREATE INDEX IF NOT EXISTS idx_crop_types_name ON crop_types (name);
CREATE INDEX IF NOT EXISTS idx_crop_types_category ON crop_types (category);
