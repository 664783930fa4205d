import { CalendarIcon } from "lucide-react";
import { useState } from "react";
import { DayPicker } from "react-day-picker";
import "react-day-picker/style.css";
import { cn } from "@/lib/cn";
import { formatLongDate, parseCalendarDate, toCalendarDate } from "@/lib/dates";
import { Button } from "./button";
import { Input } from "./input";
import { Popover, PopoverContent, PopoverTrigger } from "./popover";

export interface DatePickerProps {
  /** The picked day as YYYY-MM-DD, or empty. */
  value: string | null | undefined;
  onChange: (value: string) => void;
  placeholder?: string;
  disabled?: boolean;
  /** Offers "Clear" in the calendar, which sets the value to empty text. */
  clearable?: boolean;
  id?: string;
  className?: string;
  "aria-invalid"?: boolean;
  "aria-describedby"?: string;
}

/**
 * A date field that takes typing like every other date field of the app, with a button beside it
 * that opens a one-month calendar for those who would rather pick.
 */
export function DatePicker({
  value,
  onChange,
  placeholder = "Pick a date",
  disabled,
  clearable,
  id,
  className,
  ...aria
}: DatePickerProps) {
  const [open, setOpen] = useState(false);
  const selected = parseCalendarDate(value ?? "") ?? undefined;
  return (
    <div className={cn("flex gap-2", className)}>
      <Input
        id={id}
        type="date"
        value={value ?? ""}
        disabled={disabled}
        title={selected ? formatLongDate(selected) : placeholder}
        onChange={(event) => onChange(event.target.value)}
        {...aria}
      />
      <Popover open={open} onOpenChange={setOpen}>
        <PopoverTrigger asChild>
          <Button
            variant="outline"
            size="icon"
            disabled={disabled}
            aria-label={selected ? `Calendar, ${formatLongDate(selected)}` : "Open calendar"}
          >
            <CalendarIcon />
          </Button>
        </PopoverTrigger>
        <PopoverContent className="w-auto p-2" align="end">
          <DayPicker
            mode="single"
            selected={selected}
            defaultMonth={selected}
            onSelect={(day) => {
              if (day) onChange(toCalendarDate(day));
              setOpen(false);
            }}
            className="ploverly-calendar"
          />
          {clearable && selected && (
            <div className="flex justify-end border-t pt-2">
              <Button
                variant="ghost"
                size="sm"
                onClick={() => {
                  onChange("");
                  setOpen(false);
                }}
              >
                Clear
              </Button>
            </div>
          )}
        </PopoverContent>
      </Popover>
    </div>
  );
}
