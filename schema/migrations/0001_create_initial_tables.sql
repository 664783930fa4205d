CREATE TABLE IF NOT EXISTS users (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    full_name TEXT NOT NULL,
    language_pref TEXT NOT NULL DEFAULT 'en',
    token TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS farms (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    location TEXT,
    description TEXT,
    owner_id TEXT NOT NULL,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    FOREIGN KEY (owner_id) REFERENCES users (id)
);

CREATE TABLE IF NOT EXISTS farm_permissions (
    id TEXT PRIMARY KEY,
    farm_id TEXT NOT NULL,
    user_id TEXT NOT NULL,
    permission_type TEXT NOT NULL CHECK (permission_type IN ('OWNER', 'MANAGER', 'WORKER', 'VIEWER')),
    granted_at TEXT NOT NULL,
    is_active BOOLEAN NOT NULL DEFAULT TRUE,
    UNIQUE (farm_id, user_id),
    FOREIGN KEY (farm_id) REFERENCES farms (id),
    FOREIGN KEY (user_id) REFERENCES users (id)
);

CREATE INDEX IF NOT EXISTS idx_users_email ON users (email);
CREATE INDEX IF NOT EXISTS idx_farms_owner_id ON farms (owner_id);
CREATE INDEX IF NOT EXISTS idx_farm_permissions_farm_id ON farm_permissions (farm_id);
CREATE INDEX IF NOT EXISTS idx_farm_permissions_user_id ON farm_permissions (user_id);
