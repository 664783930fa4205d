// Several animals of one kind at once: a count, the first tag and what they share, written in
// one transaction; tags the farm already uses are shown before anything is stored.
import { useEffect, useState } from "react";
import { toast } from "sonner";
import { db } from "@/lib/db";
import { failureText } from "@/lib/errors";
import {
  Dialog,
  DialogContent,
  DialogDescription,
  DialogHeader,
  DialogTitle,
} from "@/shell/components/dialog";
import { DialogForm, FormSection } from "@/shell/components/dialog-form";
import { FormError, FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { ChoiceField } from "@/shell/components/settings-controls";
import { freshForm, recordFromForm, type AnimalForm } from "./livestock-logic";
import {
  ACQUISITION_TYPES,
  ANIMAL_TYPES,
  GENDERS,
  HEALTH_STATUSES,
  VACCINATION_STATUSES,
} from "./livestock-options";
import { MAX_ANIMALS_AT_ONCE, numberedTags, tagSummary } from "./several-animals";

export function AddSeveralAnimalsDialog({
  farmId,
  onClose,
  onSaved,
}: {
  farmId: string;
  onClose: () => void;
  onSaved: () => void;
}) {
  const [count, setCount] = useState("10");
  const [firstTag, setFirstTag] = useState("");
  const [form, setForm] = useState<AnimalForm>(() => freshForm());
  const [inUse, setInUse] = useState<string[]>([]);
  const [failure, setFailure] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  const number = Number.parseInt(count, 10);
  const countError =
    !Number.isInteger(number) || number < 1 || number > MAX_ANIMALS_AT_ONCE
      ? `Enter a number from 1 to ${MAX_ANIMALS_AT_ONCE}`
      : null;
  const tags = countError || !firstTag.trim() ? [] : numberedTags(firstTag, number);
  const tagError =
    firstTag.trim() && tags === null
      ? "The first tag needs a number to count from, e.g. GT-001"
      : null;
  const tagKey = (tags ?? []).join("\n");

  // The host's own check, without storing: which of these tags the farm already uses.
  useEffect(() => {
    const list = tagKey ? tagKey.split("\n") : [];
    if (list.length === 0) {
      setInUse([]);
      return;
    }
    let current = true;
    const timer = setTimeout(() => {
      db.checkImportRecords(
        farmId,
        "livestock",
        // Only the tags are in question here; the shared fields are checked on saving.
        list.map((tag) => ({ type: "Goat", tag_number: tag })),
      )
        .then((result) => {
          if (!current) return;
          setInUse(
            result.errors
              .filter((error) => error.message.includes("already in use"))
              .map((error) => list[error.row - 1] ?? ""),
          );
        })
        .catch((error: unknown) => console.error("Failed to check the tags:", error));
    }, 250);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [farmId, tagKey]);

  const set = (key: keyof AnimalForm) => (value: string) =>
    setForm((current) => ({ ...current, [key]: value }));

  const save = async (): Promise<boolean> => {
    if (countError || tagError || !tags || tags.length === 0) {
      setFailure(countError ?? tagError ?? "Enter the first tag, e.g. GT-001");
      return false;
    }
    if (inUse.length > 0) {
      setFailure(`These tags are already in use: ${inUse.join(", ")}`);
      return false;
    }
    setSaving(true);
    setFailure(null);
    try {
      const rows = tags.map((tag) => ({ ...recordFromForm({ ...form, tag_number: tag }) }));
      const { created } = await db.importRecords(farmId, "livestock", rows);
      toast.success(`${created} animals added (${tags[0]} to ${tags[tags.length - 1]})`);
      onSaved();
      return true;
    } catch (error) {
      console.error("Failed to add the animals:", error);
      setFailure(`No animal was added. ${failureText(error)}`);
      return false;
    } finally {
      setSaving(false);
    }
  };

  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent className="sm:max-w-2xl">
        <DialogHeader>
          <DialogTitle>Add Several Animals</DialogTitle>
          <DialogDescription>
            Animals of one kind with numbered tags, added together or not at all.
          </DialogDescription>
        </DialogHeader>
        <DialogForm
          onSave={save}
          onCancel={onClose}
          saving={saving}
          submitLabel={tags && tags.length > 0 ? `Add ${tags.length} Animals` : "Add Animals"}
          noValidate
        >
          <FormError>{failure}</FormError>
          <FormSection title="Tags">
            <FormField label="How many *" error={countError}>
              <Input
                type="number"
                min={1}
                max={MAX_ANIMALS_AT_ONCE}
                step={1}
                value={count}
                onChange={(event) => setCount(event.target.value)}
              />
            </FormField>
            <FormField
              label="First tag *"
              error={tagError}
              description="Counts up from its number: GT-001, GT-002, …"
            >
              <Input
                value={firstTag}
                placeholder="e.g. GT-001"
                autoComplete="off"
                onChange={(event) => setFirstTag(event.target.value)}
              />
            </FormField>
            <div className="sm:col-span-2" aria-live="polite">
              {tags && tags.length > 0 && (
                <p className="text-sm">
                  Tags: <span data-testid="tag-preview">{tagSummary(tags)}</span>
                </p>
              )}
              {inUse.length > 0 && (
                <p className="text-sm text-destructive">Already in use: {inUse.join(", ")}</p>
              )}
            </div>
          </FormSection>
          <FormSection title="Shared by every animal">
            <ChoiceField
              label="Type *"
              value={form.type}
              options={ANIMAL_TYPES}
              onChange={set("type")}
            />
            <FormField label="Breed">
              <Input
                value={form.breed}
                autoComplete="off"
                onChange={(event) => set("breed")(event.target.value)}
              />
            </FormField>
            <ChoiceField
              label="Gender *"
              value={form.gender}
              options={GENDERS}
              onChange={set("gender")}
            />
            <FormField label="Acquisition Date *">
              <Input
                type="date"
                value={form.acquisition_date}
                onChange={(event) => set("acquisition_date")(event.target.value)}
              />
            </FormField>
            <ChoiceField
              label="Acquisition Type"
              value={form.acquisition_type}
              options={ACQUISITION_TYPES}
              onChange={set("acquisition_type")}
            />
            <ChoiceField
              label="Health Status *"
              value={form.health_status}
              options={HEALTH_STATUSES}
              onChange={set("health_status")}
            />
            <ChoiceField
              label="Vaccination Status *"
              value={form.vaccination_status}
              options={VACCINATION_STATUSES}
              onChange={set("vaccination_status")}
            />
            <FormField label="Location">
              <Input
                value={form.current_location}
                placeholder="e.g. Pen 3"
                autoComplete="off"
                onChange={(event) => set("current_location")(event.target.value)}
              />
            </FormField>
          </FormSection>
        </DialogForm>
      </DialogContent>
    </Dialog>
  );
}
