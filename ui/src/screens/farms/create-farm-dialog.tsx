import { useRef, useState, type FormEvent, type ReactElement } from "react";
import { FARM_TYPES } from "@/lib/farm-kinds";
import { messageOf } from "@/lib/errors";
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
import { FormError, FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import { Textarea } from "@/shell/components/textarea";
import { useFarmStore } from "@/state/farm-store";

export interface CreateFarmDialogProps {
  /** The element that opens the dialog. */
  children?: ReactElement;
  open?: boolean;
  onOpenChange?: (open: boolean) => void;
}

const EMPTY_FORM = { name: "", location: "", description: "", farmType: "crop" };

export function CreateFarmDialog({ children, open, onOpenChange }: CreateFarmDialogProps) {
  const createFarm = useFarmStore((state) => state.createFarm);
  const [ownOpen, setOwnOpen] = useState(false);
  const [form, setForm] = useState(EMPTY_FORM);
  const [error, setError] = useState("");
  const [isSubmitting, setIsSubmitting] = useState(false);
  // State updates land after the next render; the ref stops a second submit in the same tick.
  const submitting = useRef(false);

  const isOpen = open ?? ownOpen;

  const setOpen = (next: boolean) => {
    if (!next) {
      setForm(EMPTY_FORM);
      setError("");
    }
    if (open === undefined) setOwnOpen(next);
    onOpenChange?.(next);
  };

  const update = (field: keyof typeof EMPTY_FORM) => (value: string) =>
    setForm((current) => ({ ...current, [field]: value }));

  const onSubmit = async (event: FormEvent) => {
    event.preventDefault();
    setError("");
    if (useFarmStore.getState().isCreatingFarm || submitting.current) {
      console.log("Farm creation already in progress, ignoring submission");
      return;
    }
    submitting.current = true;
    setIsSubmitting(true);
    try {
      const name = form.name.trim();
      if (!name) {
        setError("Farm name is required");
        return;
      }
      await createFarm(
        name,
        form.location.trim() || undefined,
        form.description.trim() || undefined,
        form.farmType,
      );
      setOpen(false);
    } catch (failure) {
      console.error("Error creating farm:", failure);
      setError(messageOf(failure) || "Failed to create farm");
    } finally {
      submitting.current = false;
      setIsSubmitting(false);
    }
  };

  return (
    <Dialog open={isOpen} onOpenChange={setOpen}>
      {children && <DialogTrigger asChild>{children}</DialogTrigger>}
      <DialogContent className="sm:max-w-[480px]">
        <DialogHeader>
          <DialogTitle>Create New Farm</DialogTitle>
          <DialogDescription>
            Add a new farm to your account. You'll be the owner and can manage all aspects of the
            farm.
          </DialogDescription>
        </DialogHeader>
        <form onSubmit={onSubmit} className="grid gap-4">
          <FormField label="Farm Name *">
            <Input
              required
              placeholder="Enter farm name"
              value={form.name}
              onChange={(event) => update("name")(event.target.value)}
              disabled={isSubmitting}
            />
          </FormField>
          <FormField label="Farm Type *">
            {(control) => (
              <Select
                value={form.farmType}
                onValueChange={update("farmType")}
                disabled={isSubmitting}
              >
                <SelectTrigger {...control}>
                  <SelectValue placeholder="Select farm type" />
                </SelectTrigger>
                <SelectContent>
                  {FARM_TYPES.map((type) => (
                    <SelectItem key={type.value} value={type.value}>
                      {type.label}
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
            )}
          </FormField>
          <FormField label="Location">
            <Input
              placeholder="Enter farm location (e.g., California, USA)"
              value={form.location}
              onChange={(event) => update("location")(event.target.value)}
              disabled={isSubmitting}
            />
          </FormField>
          <FormField label="Description">
            <Textarea
              rows={3}
              placeholder="Enter farm description (optional)"
              value={form.description}
              onChange={(event) => update("description")(event.target.value)}
              disabled={isSubmitting}
            />
          </FormField>
          <FormError>{error}</FormError>
          <DialogFooter>
            <Button variant="outline" onClick={() => setOpen(false)} disabled={isSubmitting}>
              Cancel
            </Button>
            <Button type="submit" disabled={isSubmitting}>
              {isSubmitting ? "Creating..." : "Create Farm"}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
