CREATE TABLE IF NOT EXISTS profiles (
    id TEXT PRIMARY KEY,
    user_id TEXT NOT NULL UNIQUE,
    full_name TEXT,
    language_pref TEXT DEFAULT 'en',
    timezone TEXT DEFAULT 'UTC',
    theme TEXT DEFAULT 'system',
    email_notifications BOOLEAN DEFAULT 1,
    push_notifications BOOLEAN DEFAULT 1,
    task_reminders BOOLEAN DEFAULT 1,
    maintenance_alerts BOOLEAN DEFAULT 1,
    low_stock_alerts BOOLEAN DEFAULT 1,
    expense_alerts BOOLEAN DEFAULT 0,
    share_usage_data BOOLEAN DEFAULT 0,
    analytics BOOLEAN DEFAULT 1,
    crash_reports BOOLEAN DEFAULT 1,
    auto_save_interval INTEGER DEFAULT 5,
    cache_size INTEGER DEFAULT 100,
    interface_density TEXT DEFAULT 'comfortable',
    font_size TEXT DEFAULT 'medium',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (user_id) REFERENCES users (id) ON DELETE CASCADE
);

CREATE INDEX IF NOT EXISTS idx_profiles_user_id ON profiles (user_id);
