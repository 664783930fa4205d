import type { ControlProps } from "@/shell/components/form-field";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import type { Option } from "./crop-options";

/** A select over one of the crop vocabularies, wired to a FormField's control props. */
export function OptionSelect({
  value,
  onChange,
  options,
  placeholder,
  disabled,
  control,
  className,
  label,
}: {
  value: string;
  onChange: (value: string) => void;
  options: Option[];
  placeholder?: string;
  disabled?: boolean;
  control?: ControlProps;
  className?: string;
  /** Accessible name when the select has no visible label of its own. */
  label?: string;
}) {
  return (
    <Select value={value} onValueChange={onChange} disabled={disabled}>
      <SelectTrigger {...control} aria-label={label} className={className}>
        <SelectValue placeholder={placeholder} />
      </SelectTrigger>
      <SelectContent>
        {options.map((option) => (
          <SelectItem key={option.value} value={option.value}>
            {option.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}
