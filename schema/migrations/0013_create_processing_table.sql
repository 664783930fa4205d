CREATE TABLE IF NOT EXISTS processing (
    id TEXT PRIMARY KEY,
    crop_cycle_id TEXT NOT NULL,
    farm_id TEXT NOT NULL,
    quantity REAL NOT NULL,
    processing_type TEXT NOT NULL,
    processing_method TEXT NOT NULL,
    expected_output_quantity REAL,
    actual_output_quantity REAL,
    output_unit TEXT NOT NULL,
    processing_start_date TEXT NOT NULL,
    estimated_completion_date TEXT,
    actual_completion_date TEXT,
    processing_location TEXT NOT NULL,
    processor_name TEXT,
    processing_cost REAL DEFAULT 0,
    currency TEXT NOT NULL DEFAULT 'USD',
    quality_requirements TEXT NOT NULL DEFAULT 'standard',
    status TEXT NOT NULL DEFAULT 'in_progress' CHECK (status IN ('in_progress', 'completed', 'failed', 'cancelled')),
    yield_percentage REAL,
    waste_quantity REAL DEFAULT 0,
    waste_reason TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    FOREIGN KEY (crop_cycle_id) REFERENCES crop_cycles (id) ON DELETE CASCADE,
    FOREIGN KEY (farm_id) REFERENCES farms (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_processing_crop_cycle_id ON processing (crop_cycle_id);
CREATE INDEX IF NOT EXISTS idx_processing_farm_id ON processing (farm_id);
CREATE INDEX IF NOT EXISTS idx_processing_type ON processing (processing_type);
CREATE INDEX IF NOT EXISTS idx_processing_status ON processing (status);
CREATE INDEX IF NOT EXISTS idx_processing_start_date ON processing (processing_start_date);
CREATE INDEX IF NOT EXISTS idx_processing_completion_date ON processing (actual_completion_date);
