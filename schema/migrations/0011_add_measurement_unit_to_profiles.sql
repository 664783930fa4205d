ALTER TABLE profiles ADD COLUMN measurement_unit TEXT DEFAULT 'imperial';
