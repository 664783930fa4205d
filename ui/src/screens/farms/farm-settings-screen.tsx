import {
  Bell,
  Clock,
  Banknote,
  FileText,
  Save,
  Settings,
  Shield,
  UserCog,
  Users,
  Wheat,
} from "lucide-react";
import { useEffect, useState } from "react";
import { toast } from "sonner";
import { db, type Changes, type FarmSettings } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import {
  ChoiceField,
  SettingsPanel,
  SettingsTab,
  SettingsTabs,
  SwitchRows,
} from "@/shell/components/settings-controls";
import { Spinner } from "@/shell/components/spinner";
import { TabsContent } from "@/shell/components/tabs";
import { useAuthStore } from "@/state/auth-store";
import type { Farm } from "@/state/farm-store";
import { Breadcrumb } from "./breadcrumb";
import {
  CROP_FIELDS,
  FINANCIAL_FIELDS,
  GENERAL_FIELDS,
  INITIAL_FORM,
  LIVESTOCK_FIELDS,
  NOTIFICATION_SWITCHES,
  OPERATIONS_FIELDS,
  formFromSettings,
  settingsChanges,
  type FarmSettingsForm,
  type SettingField,
  type SwitchKey,
} from "./farm-settings-form";
import { FarmNotice, useRouteFarm } from "./farm-route";
import { FarmPeoplePanel } from "./farm-people";
import { FarmTypeBadge } from "./farm-info";
import { canManage } from "./farm-text";
import { timezoneOptionsWith } from "@/lib/timezones";
import { InvoicingFields, useInvoicingSettings } from "./invoicing-settings";

export function FarmSettingsScreen() {
  const { farm, missing } = useRouteFarm();
  if (!farm) return missing;

  if (!canManage(farm)) {
    return (
      <FarmNotice
        icon={Shield}
        title="Access Denied"
        text="You don't have permission to access farm settings. Only owners and managers can modify farm settings."
        backTo={`/farms/${farm.id}`}
        backLabel="Back to Farm Details"
      />
    );
  }

  return <FarmSettingsEditor key={farm.id} farm={farm} />;
}

function FarmSettingsEditor({ farm }: { farm: Farm }) {
  const user = useAuthStore((state) => state.user);
  const [form, setForm] = useState<FarmSettingsForm>(INITIAL_FORM);
  const [saving, setSaving] = useState(false);
  const isCrop = farm.farmType === "crop";
  const invoicing = useInvoicingSettings(farm.id);

  useEffect(() => {
    let current = true;
    setForm(INITIAL_FORM);
    db.getOrCreateFarmSettings(farm.id)
      .then((settings) => {
        if (current) setForm(formFromSettings(settings as unknown as Record<string, unknown>));
      })
      .catch((error: unknown) => {
        console.error("Error loading farm settings:", error);
        toast.error("Failed to load farm settings");
      });
    return () => {
      current = false;
    };
  }, [farm.id]);

  const set =
    <K extends keyof FarmSettingsForm>(key: K) =>
    (value: FarmSettingsForm[K]) =>
      setForm((previous) => ({ ...previous, [key]: value }));
  const setSwitch = (key: SwitchKey, checked: boolean) =>
    setForm((previous) => ({ ...previous, switches: { ...previous.switches, [key]: checked } }));

  const save = async () => {
    if (!user) return;
    setSaving(true);
    try {
      const changes = settingsChanges(form, farm.farmType) as Changes<FarmSettings>;
      await db.updateFarmSettings(user.id, farm.id, changes);
      await invoicing.save();
      toast.success("Farm settings saved successfully!", {
        description: `Settings for ${farm.name} have been updated.`,
      });
    } catch (error) {
      console.error("Error saving farm settings:", error);
      toast.error("Failed to save farm settings", {
        description: failureText(error),
      });
    } finally {
      setSaving(false);
    }
  };

  const typeLabel = isCrop ? "Crop Farm" : "Livestock Farm";

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <Breadcrumb
        items={[
          { label: "Dashboard", to: "/dashboard" },
          { label: "Farms", to: "/farms" },
          { label: farm.name, to: `/farms/${farm.id}` },
          { label: "Settings" },
        ]}
      />

      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="flex items-center gap-2 text-2xl font-bold tracking-tight">
            <Settings className="size-6 shrink-0" aria-hidden="true" />
            Farm Settings
          </h1>
          <p className="break-words text-muted-foreground">Configure settings for {farm.name}</p>
        </div>
        <Button onClick={save} disabled={saving}>
          {saving ? <Spinner /> : <Save aria-hidden="true" />}
          {saving ? "Saving..." : "Save Settings"}
        </Button>
      </div>

      <SettingsTabs
        defaultValue="general"
        tabs={
          <>
            <SettingsTab value="general" icon={<Settings />} label="General" />
            <SettingsTab value="notifications" icon={<Bell />} label="Notifications" />
            <SettingsTab value="operations" icon={<Clock />} label="Operations" />
            <SettingsTab value="financial" icon={<Banknote />} label="Financial" />
            <SettingsTab value="invoicing" icon={<FileText />} label="Invoicing" />
            <SettingsTab
              value="farmtype"
              icon={isCrop ? <Wheat /> : <Users />}
              label="Farm Specific"
            />
            <SettingsTab value="people" icon={<UserCog />} label="People" />
          </>
        }
      >
        <TabsContent value="general">
          <SettingsPanel
            title="General Settings"
            description="Basic configuration settings for your farm."
          >
            <SettingFields fields={GENERAL_FIELDS} form={form} set={set} />
            <div className="flex flex-col gap-2 rounded-lg bg-muted p-4">
              <h4 className="text-sm font-medium">Farm Type</h4>
              <div className="flex flex-wrap items-center gap-2">
                <FarmTypeBadge
                  farmType={farm.farmType}
                  variant="secondary"
                  className="bg-background"
                />
                <span className="text-sm text-muted-foreground">
                  Change it in the farm's Edit Farm Details dialog
                </span>
              </div>
            </div>
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="notifications">
          <SettingsPanel
            title="Notification Settings"
            description="Configure when and how you receive notifications for this farm."
          >
            <SwitchRows
              options={NOTIFICATION_SWITCHES}
              values={form.switches}
              onChange={setSwitch}
            />
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="operations">
          <SettingsPanel
            title="Operational Settings"
            description="Configure working hours, schedules, and operational preferences."
          >
            <SettingFields fields={OPERATIONS_FIELDS} form={form} set={set} />
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="financial">
          <SettingsPanel
            title="Financial Settings"
            description="Configure financial tracking, budgets, and payment settings."
          >
            <SettingFields fields={FINANCIAL_FIELDS} form={form} set={set} />
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="invoicing">
          <SettingsPanel
            title="Invoicing"
            description="The seller's details printed on this farm's invoices and statements; empty ones are left off."
          >
            <InvoicingFields settings={invoicing} />
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="farmtype">
          <SettingsPanel
            title={`${typeLabel} Settings`}
            description={`Settings specific to ${farm.farmType} farming operations.`}
          >
            <SettingFields fields={isCrop ? CROP_FIELDS : LIVESTOCK_FIELDS} form={form} set={set} />
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="people">
          <FarmPeoplePanel farm={farm} />
        </TabsContent>
      </SettingsTabs>
    </div>
  );
}

/** A tab's fields, two columns once the panel is wide. */
function SettingFields({
  fields,
  form,
  set,
}: {
  fields: SettingField[];
  form: FarmSettingsForm;
  set: (key: SettingField["key"]) => (value: string) => void;
}) {
  return (
    <div className="grid items-start gap-4 @xl:grid-cols-2">
      {fields.map((field) => {
        if (field.kind === "input") {
          return (
            <FormField key={field.key} label={field.label}>
              <Input
                type={field.type}
                step={field.step}
                placeholder={field.placeholder}
                value={form[field.key]}
                onChange={(event) => set(field.key)(event.target.value)}
              />
            </FormField>
          );
        }
        const custom = form[field.key] === "custom" ? field.custom : undefined;
        return (
          <ChoiceField
            key={field.key}
            label={field.label}
            value={form[field.key]}
            options={field.key === "timezone" ? timezoneOptionsWith(form.timezone) : field.options}
            onChange={set(field.key)}
            searchable={field.searchable}
          >
            {custom && (
              <Input
                aria-label={custom.label}
                placeholder={custom.placeholder}
                value={form[custom.key]}
                onChange={(event) => set(custom.key)(event.target.value)}
              />
            )}
          </ChoiceField>
        );
      })}
    </div>
  );
}
