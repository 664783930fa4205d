CREATE TABLE IF NOT EXISTS harvest_batches (
    id TEXT PRIMARY KEY,
    crop_cycle_id TEXT NOT NULL,
    batch_number TEXT NOT NULL,
    harvest_date DATE NOT NULL,
    quantity REAL NOT NULL,
    unit TEXT NOT NULL,
    quality_grade TEXT,
    notes TEXT,
    created_at DATETIME NOT NULL,
    updated_at DATETIME NOT NULL,
    FOREIGN KEY (crop_cycle_id) REFERENCES crop_cycles (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_harvest_batches_crop_cycle_id ON harvest_batches (crop_cycle_id);
CREATE INDEX IF NOT EXISTS idx_harvest_batches_harvest_date ON harvest_batches (harvest_date);
CREATE INDEX IF NOT EXISTS idx_harvest_batches_batch_number ON harvest_batches (batch_number);
