CREATE TABLE IF NOT EXISTS inventory (
    id TEXT PRIMARY KEY,
    farm_id TEXT NOT NULL,
    crop_cycle_id TEXT,
    product_name TEXT NOT NULL,
    product_type TEXT NOT NULL CHECK (product_type IN ('raw_material', 'goods_in_process', 'finished_goods', 'supplies', 'equipment')),
    category TEXT,
    quantity REAL NOT NULL DEFAULT 0,
    unit TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'in_stock' CHECK (status IN ('in_stock', 'low_stock', 'out_of_stock', 'expired', 'damaged', 'reserved')),
    quality_grade TEXT,
    packaging_type TEXT,
    unit_cost REAL DEFAULT 0,
    total_value REAL DEFAULT 0,
    location TEXT,
    supplier TEXT,
    purchase_date TEXT,
    expiry_date TEXT,
    batch_lot_number TEXT,
    min_stock_level REAL DEFAULT 0,
    max_stock_level REAL DEFAULT 0,
    processing_id TEXT,
    sale_id TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    FOREIGN KEY (farm_id) REFERENCES farms (id) ON DELETE CASCADE,
    FOREIGN KEY (crop_cycle_id) REFERENCES crop_cycles (id) ON DELETE SET NULL
);

CREATE INDEX IF NOT EXISTS idx_inventory_farm_id ON inventory (farm_id);
CREATE INDEX IF NOT EXISTS idx_inventory_crop_cycle_id ON inventory (crop_cycle_id);
CREATE INDEX IF NOT EXISTS idx_inventory_product_type ON inventory (product_type);
CREATE INDEX IF NOT EXISTS idx_inventory_category ON inventory (category);
CREATE INDEX IF NOT EXISTS idx_inventory_status ON inventory (status);
CREATE INDEX IF NOT EXISTS idx_inventory_expiry_date ON inventory (expiry_date);
CREATE INDEX IF NOT EXISTS idx_inventory_processing_id ON inventory (processing_id);
CREATE INDEX IF NOT EXISTS idx_inventory_sale_id ON inventory (sale_id);
