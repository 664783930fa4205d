ALTER TABLE inventory ADD COLUMN harvest_batch_id TEXT;
ALTER TABLE inventory ADD COLUMN classification TEXT DEFAULT 'finished_goods';
ALTER TABLE inventory ADD COLUMN sales_channels TEXT;
ALTER TABLE inventory ADD COLUMN aging_days INTEGER DEFAULT 0;
ALTER TABLE inventory ADD COLUMN shelf_life_days INTEGER;

CREATE INDEX IF NOT EXISTS idx_inventory_harvest_batch_id ON inventory (harvest_batch_id);
CREATE INDEX IF NOT EXISTS idx_inventory_classification ON inventory (classification);
CREATE INDEX IF NOT EXISTS idx_inventory_aging_days ON inventory (aging_days);
