ALTER TABLE crop_cycles ADD COLUMN name TEXT;
ALTER TABLE crop_cycles ADD COLUMN variety TEXT;

UPDATE crop_cycles
SET name = (SELECT crop_types.name FROM crop_types WHERE crop_types.id = crop_cycles.crop_type_id),
    variety = (SELECT crop_types.variety FROM crop_types WHERE crop_types.id = crop_cycles.crop_type_id)
WHERE crop_type_id IS NOT NULL;
