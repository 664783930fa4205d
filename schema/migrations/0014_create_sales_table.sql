CREATE TABLE IF NOT EXISTS sales (
    id TEXT PRIMARY KEY,
    crop_cycle_id TEXT NOT NULL,
    farm_id TEXT NOT NULL,
    inventory_id TEXT,
    quantity REAL NOT NULL,
    unit TEXT NOT NULL,
    unit_price REAL NOT NULL,
    currency TEXT NOT NULL DEFAULT 'USD',
    total_value REAL NOT NULL,
    quality_grade TEXT NOT NULL,
    packaging_type TEXT NOT NULL,
    sale_date TEXT NOT NULL,
    delivery_date TEXT,
    customer_name TEXT NOT NULL,
    customer_contact TEXT,
    customer_address TEXT,
    payment_terms TEXT NOT NULL,
    payment_method TEXT,
    payment_status TEXT NOT NULL DEFAULT 'pending' CHECK (payment_status IN ('pending', 'partial', 'paid', 'overdue')),
    delivery_status TEXT NOT NULL DEFAULT 'pending' CHECK (delivery_status IN ('pending', 'in_transit', 'delivered', 'cancelled')),
    status TEXT NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'confirmed', 'completed', 'cancelled')),
    discount_percentage REAL DEFAULT 0,
    discount_amount REAL DEFAULT 0,
    tax_percentage REAL DEFAULT 0,
    tax_amount REAL DEFAULT 0,
    final_amount REAL,
    commission_percentage REAL DEFAULT 0,
    commission_amount REAL DEFAULT 0,
    net_amount REAL,
    invoice_number TEXT,
    receipt_number TEXT,
    notes TEXT,
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    updated_at TEXT NOT NULL DEFAULT (datetime('now')),
    FOREIGN KEY (crop_cycle_id) REFERENCES crop_cycles (id) ON DELETE CASCADE,
    FOREIGN KEY (farm_id) REFERENCES farms (id) ON DELETE CASCADE,
    FOREIGN KEY (inventory_id) REFERENCES inventory (id) ON DELETE SET NULL
);

CREATE INDEX IF NOT EXISTS idx_sales_crop_cycle_id ON sales (crop_cycle_id);
CREATE INDEX IF NOT EXISTS idx_sales_farm_id ON sales (farm_id);
CREATE INDEX IF NOT EXISTS idx_sales_inventory_id ON sales (inventory_id);
CREATE INDEX IF NOT EXISTS idx_sales_customer_name ON sales (customer_name);
CREATE INDEX IF NOT EXISTS idx_sales_sale_date ON sales (sale_date);
CREATE INDEX IF NOT EXISTS idx_sales_status ON sales (status);
CREATE INDEX IF NOT EXISTS idx_sales_payment_status ON sales (payment_status);
CREATE INDEX IF NOT EXISTS idx_sales_delivery_status ON sales (delivery_status);
