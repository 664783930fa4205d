CREATE TABLE IF NOT EXISTS livestocks (
    id TEXT PRIMARY KEY,
    farm_id TEXT NOT NULL,
    type TEXT NOT NULL,
    breed TEXT,
    tag_number TEXT,
    name TEXT,
    gender TEXT,
    birth_date TEXT,
    acquisition_date TEXT NOT NULL,
    acquisition_type TEXT DEFAULT 'purchased',
    weight REAL,
    weight_unit TEXT DEFAULT 'kg',
    health_status TEXT DEFAULT 'healthy',
    vaccination_status TEXT DEFAULT 'up_to_date',
    last_checkup_date TEXT,
    breeding_status TEXT,
    production_type TEXT,
    current_location TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    FOREIGN KEY (farm_id) REFERENCES farms (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_livestocks_farm_id ON livestocks (farm_id);
CREATE INDEX IF NOT EXISTS idx_livestocks_type ON livestocks (type);
CREATE INDEX IF NOT EXISTS idx_livestocks_health_status ON livestocks (health_status);
CREATE INDEX IF NOT EXISTS idx_livestocks_tag_number ON livestocks (tag_number);
