// The parts of a tabbed settings page: tabs down the side on wide pages, one card per tab, a
// labelled choice from an option list and a switch row.
import { useId, useState, type ReactNode } from "react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "./card";
import { FormField } from "./form-field";
import { Input } from "./input";
import { Label } from "./label";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "./select";
import { Switch } from "./switch";
import { Tabs, TabsList, TabsTrigger } from "./tabs";

export interface Option {
  value: string;
  label: string;
}

/** One switch of a settings list: the stored key it writes, its label and its explanation. */
export interface SwitchOption<K extends string> {
  key: K;
  label: string;
  explanation: string;
}

/** The tab list (a row that wraps, a column once the page is wide) beside the tab panels. */
export function SettingsTabs({
  defaultValue,
  tabs,
  children,
}: {
  defaultValue: string;
  tabs: ReactNode;
  /** The TabsContent panels. */
  children: ReactNode;
}) {
  return (
    <Tabs
      defaultValue={defaultValue}
      orientation="vertical"
      className="grid gap-4 @3xl:grid-cols-4 @3xl:gap-6"
    >
      <TabsList className="flex h-auto w-full flex-row flex-wrap items-stretch justify-start gap-1 self-start @3xl:flex-col @3xl:flex-nowrap">
        {tabs}
      </TabsList>
      <div className="min-w-0 @3xl:col-span-3">{children}</div>
    </Tabs>
  );
}

export function SettingsTab({
  value,
  icon,
  label,
}: {
  value: string;
  icon: ReactNode;
  label: string;
}) {
  return (
    <TabsTrigger value={value} className="h-auto flex-none justify-start px-3 py-2 @3xl:w-full">
      {icon}
      {label}
    </TabsTrigger>
  );
}

export function SettingsPanel({
  title,
  description,
  children,
}: {
  title: string;
  description: string;
  children: ReactNode;
}) {
  return (
    <Card>
      <CardHeader>
        <CardTitle>{title}</CardTitle>
        <CardDescription>{description}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-6">{children}</CardContent>
    </Card>
  );
}

export function ChoiceField({
  label,
  value,
  options,
  onChange,
  description,
  children,
  searchable,
}: {
  label: string;
  value: string;
  options: Option[];
  onChange: (value: string) => void;
  description?: ReactNode;
  /** Shown under the choice, e.g. the free-text field of a custom option. */
  children?: ReactNode;
  /** The name of a search box that narrows a long list; the chosen option always stays. */
  searchable?: string;
}) {
  const [search, setSearch] = useState("");
  const needle = search.trim().toLowerCase().replaceAll(" ", "_");
  const shown =
    searchable && needle
      ? options.filter(
          (option) =>
            option.value === value ||
            option.value.toLowerCase().includes(needle) ||
            option.label.toLowerCase().replaceAll(" ", "_").includes(needle),
        )
      : options;
  return (
    <div className="grid gap-2">
      <FormField label={label} description={description}>
        {(control) => (
          <Select value={value} onValueChange={onChange}>
            <SelectTrigger {...control}>
              <SelectValue />
            </SelectTrigger>
            <SelectContent>
              {shown.map((option) => (
                <SelectItem key={option.value} value={option.value}>
                  {option.label}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
        )}
      </FormField>
      {searchable && (
        <Input
          type="search"
          aria-label={searchable}
          placeholder={`${searchable}…`}
          value={search}
          onChange={(event) => setSearch(event.target.value)}
        />
      )}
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

/** One switch row per option, each showing and changing its own key of `values`. */
export function SwitchRows<K extends string>({
  options,
  values,
  onChange,
}: {
  options: SwitchOption<K>[];
  values: Record<K, boolean>;
  onChange: (key: K, checked: boolean) => void;
}) {
  return (
    <>
      {options.map((option) => (
        <SwitchRow
          key={option.key}
          label={option.label}
          explanation={option.explanation}
          checked={values[option.key]}
          onChange={(checked) => onChange(option.key, checked)}
        />
      ))}
    </>
  );
}
