ALTER TABLE farms ADD COLUMN farm_type TEXT NOT NULL DEFAULT 'crop';

UPDATE farms SET farm_type = 'crop' WHERE farm_type IS NULL OR farm_type = '';
