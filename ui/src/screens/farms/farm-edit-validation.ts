// Checks of the farm edit form, run on submit. A later rule for a field replaces an earlier
// message for the same field.

export interface FarmEditValues {
  name: string;
  location: string;
  description: string;
}

export type FarmEditErrors = Partial<Record<keyof FarmEditValues, string>>;

export const NAME_MAX = 100;
export const LOCATION_MAX = 200;
export const DESCRIPTION_MAX = 500;

export interface OwnedFarmName {
  id: string;
  name: string;
}

// `ownedFarms` are the other farms of the list on which the user holds OWNER.
export function validateFarmEdit(
  values: FarmEditValues,
  currentName: string,
  ownedFarms: OwnedFarmName[],
): FarmEditErrors {
  const errors: FarmEditErrors = {};
  const name = values.name.trim();
  if (name === "") {
    errors.name = "Farm name is required";
  } else if (name !== currentName) {
    const lowered = name.toLowerCase();
    if (ownedFarms.some((farm) => farm.name.toLowerCase() === lowered)) {
      errors.name = "A farm with this name already exists";
    }
  }
  if (name.length > NAME_MAX) errors.name = "Farm name must be less than 100 characters";
  if (values.location.length > LOCATION_MAX)
    errors.location = "Location must be less than 200 characters";
  if (values.description.length > DESCRIPTION_MAX) {
    errors.description = "Description must be less than 500 characters";
  }
  return errors;
}
