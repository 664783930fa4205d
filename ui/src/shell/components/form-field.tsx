import { cloneElement, isValidElement, useId, type ReactElement, type ReactNode } from "react";
import { cn } from "@/lib/cn";
import { Label } from "./label";

export interface ControlProps {
  id?: string;
  "aria-invalid"?: boolean;
  "aria-describedby"?: string;
}

export interface FormFieldProps {
  label: ReactNode;
  /**
   * The one control of the field; it receives id, aria-invalid and aria-describedby. For a
   * compound control (a Select) pass a function that spreads them onto the focusable part.
   */
  children: ReactElement<ControlProps> | ((control: ControlProps) => ReactNode);
  description?: ReactNode;
  error?: string | null;
  className?: string;
  id?: string;
}

/**
 * Label, control, description and message wired together once, so every control is
 * labelled for screen readers and its message is announced with it.
 */
export function FormField({ label, children, description, error, className, id }: FormFieldProps) {
  const generated = useId();
  const own = typeof children === "function" ? {} : children.props;
  const controlId = id ?? own.id ?? `field-${generated}`;
  const descriptionId = description ? `${controlId}-description` : undefined;
  const messageId = error ? `${controlId}-message` : undefined;
  const wiring: ControlProps = {
    id: controlId,
    "aria-invalid": error ? true : own["aria-invalid"],
    "aria-describedby":
      [own["aria-describedby"], descriptionId, messageId].filter(Boolean).join(" ") || undefined,
  };
  const control =
    typeof children === "function"
      ? children(wiring)
      : isValidElement(children)
        ? cloneElement(children, wiring)
        : children;
  return (
    <div className={cn("grid gap-2", className)}>
      <Label htmlFor={controlId} className={cn(error && "text-destructive")}>
        {label}
      </Label>
      {control}
      {description && (
        <p id={descriptionId} className="text-xs text-muted-foreground">
          {description}
        </p>
      )}
      {error && (
        <p id={messageId} className="text-sm text-destructive">
          {error}
        </p>
      )}
    </div>
  );
}

/** The red-tinted panel that carries a form's single error line. */
export function FormError({ children, className }: { children: ReactNode; className?: string }) {
  if (!children) return null;
  return (
    <div
      role="alert"
      className={cn(
        "rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-700 dark:border-red-900/60 dark:bg-red-950/40 dark:text-red-300",
        className,
      )}
    >
      {children}
    </div>
  );
}
