import { Building2 } from "lucide-react";
import { useState, type FormEvent, type ReactNode } from "react";
import { toast } from "sonner";
import { db } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogFooter,
  DialogHeader,
  DialogTitle,
  DialogTrigger,
} from "@/shell/components/dialog";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { Spinner } from "@/shell/components/spinner";
import { Textarea } from "@/shell/components/textarea";
import { useAuthStore } from "@/state/auth-store";
import { useFarmStore, type Farm } from "@/state/farm-store";
import {
  DESCRIPTION_MAX,
  validateFarmEdit,
  type FarmEditErrors,
  type FarmEditValues,
} from "./farm-edit-validation";
import { FARM_TYPES } from "@/lib/farm-kinds";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";

const valuesOf = (farm: Farm): FarmEditValues => ({
  name: farm.name,
  location: farm.location ?? "",
  description: farm.description ?? "",
});

export interface EditFarmDialogProps {
  farm: Farm;
  /** The control that opens the dialog. */
  trigger: ReactNode;
}

export function EditFarmDialog({ farm, trigger }: EditFarmDialogProps) {
  const user = useAuthStore((state) => state.user);
  const farms = useFarmStore((state) => state.farms);
  const refetchFarms = useFarmStore((state) => state.refetchFarms);
  const [open, setOpen] = useState(false);
  const [values, setValues] = useState<FarmEditValues>(() => valuesOf(farm));
  const [errors, setErrors] = useState<FarmEditErrors>({});
  const [updating, setUpdating] = useState(false);
  const [farmType, setFarmType] = useState(farm.farmType);

  const onOpenChange = (next: boolean) => {
    if (updating) return;
    if (next) {
      setValues(valuesOf(farm));
      setFarmType(farm.farmType);
      setErrors({});
    }
    setOpen(next);
  };

  const cancel = () => {
    setValues(valuesOf(farm));
    setErrors({});
    setOpen(false);
  };

  const change = (field: keyof FarmEditValues) => (value: string) => {
    setValues((current) => ({ ...current, [field]: value }));
    setErrors((current) => ({ ...current, [field]: undefined }));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const ownedOthers = farms.filter(
      (entry) => entry.id !== farm.id && entry.permissions.permissionType === "OWNER",
    );
    const found = validateFarmEdit(values, farm.name, ownedOthers);
    setErrors(found);
    if (Object.keys(found).length > 0 || !user) return;

    setUpdating(true);
    try {
      await db.updateFarm(
        user.id,
        farm.id,
        values.name.trim(),
        values.location.trim() || null,
        values.description.trim() || null,
        farmType !== farm.farmType ? farmType : undefined,
      );
      toast.success("Farm updated successfully!", {
        description: `${values.name} has been updated.`,
      });
      await refetchFarms();
      setOpen(false);
    } catch (error) {
      console.error("Error updating farm:", error);
      toast.error("Failed to update farm", {
        description: failureText(error),
      });
    } finally {
      setUpdating(false);
    }
  };

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogTrigger asChild>{trigger}</DialogTrigger>
      <DialogContent>
        <form onSubmit={submit} className="grid gap-4" noValidate>
          <DialogHeader>
            <DialogTitle className="flex items-center gap-2">
              <Building2 className="size-5" aria-hidden="true" />
              Edit Farm Details
            </DialogTitle>
            <DialogDescription>
              Update the details for your farm. A farm that keeps crops and animals is a mixed farm.
            </DialogDescription>
          </DialogHeader>

          <FormField label="Farm Type">
            {(control) => (
              <Select value={farmType} onValueChange={setFarmType} disabled={updating}>
                <SelectTrigger {...control}>
                  <SelectValue placeholder="Select farm type" />
                </SelectTrigger>
                <SelectContent>
                  {[
                    ...FARM_TYPES,
                    ...(FARM_TYPES.some((type) => type.value === farm.farmType)
                      ? []
                      : [{ value: farm.farmType, label: farm.farmType }]),
                  ].map((type) => (
                    <SelectItem key={type.value} value={type.value}>
                      {type.label}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            )}
          </FormField>

          <FormField
            label={
              <>
                Farm Name <span className="text-red-500">*</span>
              </>
            }
            error={errors.name}
          >
            <Input
              value={values.name}
              placeholder="Enter farm name"
              disabled={updating}
              onChange={(event) => change("name")(event.target.value)}
            />
          </FormField>

          <FormField label="Location" error={errors.location}>
            <Input
              value={values.location}
              placeholder="Enter farm location (optional)"
              disabled={updating}
              onChange={(event) => change("location")(event.target.value)}
            />
          </FormField>

          <FormField
            label="Description"
            error={errors.description}
            description={`${values.description.length}/${DESCRIPTION_MAX} characters`}
          >
            <Textarea
              rows={3}
              value={values.description}
              placeholder="Enter farm description (optional)"
              disabled={updating}
              onChange={(event) => change("description")(event.target.value)}
            />
          </FormField>

          <DialogFooter>
            <Button variant="outline" onClick={cancel} disabled={updating}>
              Cancel
            </Button>
            <Button type="submit" disabled={updating}>
              {updating ? (
                <>
                  <Spinner />
                  Updating...
                </>
              ) : (
                "Update Farm"
              )}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
