// Controls of the settings tabs: a labelled choice from an option list and a switch row.
import { useId, type ReactNode } from "react";
import { FormField } from "@/shell/components/form-field";
import { Label } from "@/shell/components/label";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import { Switch } from "@/shell/components/switch";
import type { Option } from "./profile-form";

export function ChoiceField({
  label,
  value,
  options,
  onChange,
  description,
  children,
}: {
  label: string;
  value: string;
  options: Option[];
  onChange: (value: string) => void;
  description?: ReactNode;
  /** Shown under the choice, e.g. the free-text field of a custom option. */
  children?: ReactNode;
}) {
  return (
    <div className="grid gap-2">
      <FormField label={label} description={description}>
        {(control) => (
          <Select value={value} onValueChange={onChange}>
            <SelectTrigger {...control}>
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {options.map((option) => (
                <SelectItem key={option.value} value={option.value}>
                  {option.label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        )}
      </FormField>
      {children}
    </div>
  );
}

export function SwitchRow({
  label,
  explanation,
  checked,
  onChange,
}: {
  label: string;
  explanation: string;
  checked: boolean;
  onChange: (checked: boolean) => void;
}) {
  const id = useId();
  return (
    <div className="flex items-center justify-between gap-4">
      <div className="flex min-w-0 flex-col gap-1">
        <Label htmlFor={id}>{label}</Label>
        <p id={`${id}-explanation`} className="text-sm text-muted-foreground">
          {explanation}
        </p>
      </div>
      <Switch
        id={id}
        checked={checked}
        onCheckedChange={onChange}
        aria-describedby={`${id}-explanation`}
      />
    </div>
  );
}
