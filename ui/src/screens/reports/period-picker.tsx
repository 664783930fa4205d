import { useId } from "react";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { SelectField } from "@/shell/components/select-field";
import { PERIOD_OPTIONS, isPeriodKind, type PeriodKind } from "./report-period";

export interface PeriodPickerProps {
  kind: PeriodKind;
  from: string;
  to: string;
  /** The chosen period in words, or null while it is not yet known. */
  label: string | null;
  /** Why the custom days make no period. */
  problem: string | null;
  onKind: (kind: PeriodKind) => void;
  onDays: (from: string, to: string) => void;
}

/** A preset period, or two days; a start after the end is said at once beside the fields. */
export function PeriodPicker({
  kind,
  from,
  to,
  label,
  problem,
  onKind,
  onDays,
}: PeriodPickerProps) {
  const problemId = useId();
  const custom = kind === "custom";
  const invalid = custom && problem !== null;
  const described = invalid ? problemId : undefined;
  return (
    <div role="group" aria-label="Period" className="flex flex-col gap-2 print:hidden">
      <div className="flex flex-wrap items-end gap-3">
        <SelectField
          label="Period"
          value={kind}
          options={PERIOD_OPTIONS}
          onChange={(value) => isPeriodKind(value) && onKind(value)}
          className="w-44"
        />
        {custom && (
          <>
            <FormField label="From" className="w-44">
              <Input
                type="date"
                value={from}
                aria-invalid={invalid}
                aria-describedby={described}
                onChange={(event) => onDays(event.target.value, to)}
              />
            </FormField>
            <FormField label="To" className="w-44">
              <Input
                type="date"
                value={to}
                aria-invalid={invalid}
                aria-describedby={described}
                onChange={(event) => onDays(from, event.target.value)}
              />
            </FormField>
          </>
        )}
        {label && !invalid && (
          <p className="pb-2 text-sm text-muted-foreground" aria-live="polite">
            {label}
          </p>
        )}
      </div>
      {invalid && (
        <p id={problemId} role="alert" className="text-sm text-destructive">
          {problem}
        </p>
      )}
    </div>
  );
}
