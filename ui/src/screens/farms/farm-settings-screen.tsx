import {
  ArrowLeft,
  Bell,
  Clock,
  DollarSign,
  Save,
  Settings,
  Shield,
  TriangleAlert,
  Users,
  Wheat,
} from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { Link, useParams } from "react-router";
import { toast } from "sonner";
import { db, type Changes, type FarmSettings } from "@/lib/db";
import { Badge } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { NoticeCard } from "@/shell/components/empty-state";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { LoadingView, Spinner } from "@/shell/components/spinner";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "@/shell/components/tabs";
import { useAuthStore } from "@/state/auth-store";
import { useFarmStore, type Farm } from "@/state/farm-store";
import { Breadcrumb } from "./breadcrumb";
import {
  BREEDING_OPTIONS,
  BUDGET_CATEGORY_OPTIONS,
  CURRENCY_OPTIONS,
  FEEDING_OPTIONS,
  FISCAL_YEAR_OPTIONS,
  INITIAL_FORM,
  IRRIGATION_OPTIONS,
  LANGUAGE_OPTIONS,
  MEASUREMENT_OPTIONS,
  NOTIFICATION_SWITCHES,
  PLANTING_OPTIONS,
  TIMEZONE_OPTIONS,
  formFromSettings,
  settingsChanges,
  type FarmSettingsForm,
} from "./farm-settings-form";
import { canManage, capitalize } from "./farm-text";
import { ChoiceField, SwitchRow } from "./settings-controls";

export function FarmSettingsScreen() {
  const { farmId } = useParams();
  const farm = useFarmStore((state) => state.farms.find((entry) => entry.id === farmId));
  const isLoading = useFarmStore((state) => state.isLoading);

  if (!farm) {
    if (isLoading) return <LoadingView text="Loading farm..." className="min-h-[60vh]" />;
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={TriangleAlert}
          title="Farm not found"
          text="The farm you're looking for doesn't exist or you don't have access to it."
          action={
            <Button asChild>
              <Link to="/farms">
                <ArrowLeft aria-hidden="true" />
                Back to Farms
              </Link>
            </Button>
          }
        />
      </div>
    );
  }

  if (!canManage(farm)) {
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={Shield}
          title="Access Denied"
          text="You don't have permission to access farm settings. Only owners and managers can modify farm settings."
          action={
            <Button asChild>
              <Link to={`/farms/${farm.id}`}>
                <ArrowLeft aria-hidden="true" />
                Back to Farm Details
              </Link>
            </Button>
          }
        />
      </div>
    );
  }

  return <FarmSettingsEditor key={farm.id} farm={farm} />;
}

function FarmSettingsEditor({ farm }: { farm: Farm }) {
  const user = useAuthStore((state) => state.user);
  const [form, setForm] = useState<FarmSettingsForm>(INITIAL_FORM);
  const [saving, setSaving] = useState(false);
  const isCrop = farm.farmType === "crop";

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

  const save = async () => {
    if (!user) return;
    setSaving(true);
    try {
      const changes = settingsChanges(form, farm.farmType) as Changes<FarmSettings>;
      await db.updateFarmSettings(user.id, farm.id, changes);
      toast.success("Farm settings saved successfully!", {
        description: `Settings for ${farm.name} have been updated.`,
      });
    } catch (error) {
      console.error("Error saving farm settings:", error);
      toast.error("Failed to save farm settings", {
        description:
          error instanceof Error && error.message ? error.message : "An unexpected error occurred",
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

      <Tabs
        defaultValue="general"
        orientation="vertical"
        className="grid gap-4 @3xl:grid-cols-4 @3xl:gap-6"
      >
        <TabsList className="flex h-auto w-full flex-row flex-wrap items-stretch justify-start gap-1 self-start @3xl:flex-col @3xl:flex-nowrap">
          <SettingsTab value="general" icon={<Settings />} label="General" />
          <SettingsTab value="notifications" icon={<Bell />} label="Notifications" />
          <SettingsTab value="operations" icon={<Clock />} label="Operations" />
          <SettingsTab value="financial" icon={<DollarSign />} label="Financial" />
          <SettingsTab
            value="farmtype"
            icon={isCrop ? <Wheat /> : <Users />}
            label="Farm Specific"
          />
        </TabsList>

        <div className="min-w-0 @3xl:col-span-3">
          <TabsContent value="general">
            <Panel
              title="General Settings"
              description="Basic configuration settings for your farm."
            >
              <div className="grid items-start gap-4 @xl:grid-cols-2">
                <ChoiceField
                  label="Default Currency"
                  value={form.currency}
                  options={CURRENCY_OPTIONS}
                  onChange={set("currency")}
                >
                  {form.currency === "custom" && (
                    <Input
                      aria-label="Custom currency code"
                      placeholder="Enter custom currency code (e.g., NGN)"
                      value={form.customCurrency}
                      onChange={(event) => set("customCurrency")(event.target.value)}
                    />
                  )}
                </ChoiceField>
                <ChoiceField
                  label="Measurement Units"
                  value={form.measurementUnit}
                  options={MEASUREMENT_OPTIONS}
                  onChange={set("measurementUnit")}
                />
                <ChoiceField
                  label="Timezone"
                  value={form.timezone}
                  options={TIMEZONE_OPTIONS}
                  onChange={set("timezone")}
                />
                <ChoiceField
                  label="Language"
                  value={form.language}
                  options={LANGUAGE_OPTIONS}
                  onChange={set("language")}
                />
                <ChoiceField
                  label="Fiscal Year Start"
                  value={form.fiscalYearStart}
                  options={FISCAL_YEAR_OPTIONS}
                  onChange={set("fiscalYearStart")}
                />
              </div>
              <div className="flex flex-col gap-2 rounded-lg bg-muted p-4">
                <h4 className="text-sm font-medium">Farm Type</h4>
                <div className="flex flex-wrap items-center gap-2">
                  <Badge variant="secondary" className="bg-background">
                    <Wheat aria-hidden="true" />
                    {capitalize(farm.farmType)}
                  </Badge>
                  <span className="text-sm text-muted-foreground">
                    Farm type cannot be changed after creation
                  </span>
                </div>
              </div>
            </Panel>
          </TabsContent>

          <TabsContent value="notifications">
            <Panel
              title="Notification Settings"
              description="Configure when and how you receive notifications for this farm."
            >
              {NOTIFICATION_SWITCHES.map((row) => (
                <SwitchRow
                  key={row.key}
                  label={row.label}
                  explanation={row.explanation}
                  checked={form.switches[row.key]}
                  onChange={(checked) =>
                    setForm((previous) => ({
                      ...previous,
                      switches: { ...previous.switches, [row.key]: checked },
                    }))
                  }
                />
              ))}
            </Panel>
          </TabsContent>

          <TabsContent value="operations">
            <Panel
              title="Operational Settings"
              description="Configure working hours, schedules, and operational preferences."
            >
              <div className="grid items-start gap-4 @xl:grid-cols-2">
                <FormField label="Working Hours Start">
                  <Input
                    type="time"
                    value={form.workingHoursStart}
                    onChange={(event) => set("workingHoursStart")(event.target.value)}
                  />
                </FormField>
                <FormField label="Working Hours End">
                  <Input
                    type="time"
                    value={form.workingHoursEnd}
                    onChange={(event) => set("workingHoursEnd")(event.target.value)}
                  />
                </FormField>
                <FormField label="Break Duration (minutes)">
                  <Input
                    type="number"
                    placeholder="60"
                    value={form.breakDuration}
                    onChange={(event) => set("breakDuration")(event.target.value)}
                  />
                </FormField>
                <FormField label="Overtime Rate Multiplier">
                  <Input
                    type="number"
                    step="0.1"
                    placeholder="1.5"
                    value={form.overtimeRate}
                    onChange={(event) => set("overtimeRate")(event.target.value)}
                  />
                </FormField>
              </div>
            </Panel>
          </TabsContent>

          <TabsContent value="financial">
            <Panel
              title="Financial Settings"
              description="Configure financial tracking, budgets, and payment settings."
            >
              <div className="grid items-start gap-4 @xl:grid-cols-2">
                <ChoiceField
                  label="Budget Categories"
                  value={form.budgetCategories}
                  options={BUDGET_CATEGORY_OPTIONS}
                  onChange={set("budgetCategories")}
                />
                <FormField label="Tax Rate (%)">
                  <Input
                    type="number"
                    step="0.1"
                    placeholder="10"
                    value={form.taxRate}
                    onChange={(event) => set("taxRate")(event.target.value)}
                  />
                </FormField>
                <FormField label="Default Payment Terms (days)">
                  <Input
                    type="number"
                    placeholder="30"
                    value={form.paymentTerms}
                    onChange={(event) => set("paymentTerms")(event.target.value)}
                  />
                </FormField>
              </div>
            </Panel>
          </TabsContent>

          <TabsContent value="farmtype">
            <Panel
              title={`${typeLabel} Settings`}
              description={`Settings specific to ${farm.farmType} farming operations.`}
            >
              <div className="grid items-start gap-4 @xl:grid-cols-2">
                {isCrop ? (
                  <>
                    <ChoiceField
                      label="Planting Schedule"
                      value={form.plantingSchedule}
                      options={PLANTING_OPTIONS}
                      onChange={set("plantingSchedule")}
                    />
                    <ChoiceField
                      label="Irrigation Mode"
                      value={form.irrigationMode}
                      options={IRRIGATION_OPTIONS}
                      onChange={set("irrigationMode")}
                    />
                  </>
                ) : (
                  <>
                    <ChoiceField
                      label="Feeding Schedule"
                      value={form.feedingSchedule}
                      options={FEEDING_OPTIONS}
                      onChange={set("feedingSchedule")}
                    >
                      {form.feedingSchedule === "custom" && (
                        <Input
                          aria-label="Custom feeding schedule"
                          placeholder="Enter custom feeding schedule (e.g., 5 times daily)"
                          value={form.customFeedingSchedule}
                          onChange={(event) => set("customFeedingSchedule")(event.target.value)}
                        />
                      )}
                    </ChoiceField>
                    <ChoiceField
                      label="Breeding Program"
                      value={form.breedingProgram}
                      options={BREEDING_OPTIONS}
                      onChange={set("breedingProgram")}
                    />
                  </>
                )}
              </div>
            </Panel>
          </TabsContent>
        </div>
      </Tabs>
    </div>
  );
}

function SettingsTab({ value, icon, label }: { value: string; icon: ReactNode; label: string }) {
  return (
    <TabsTrigger value={value} className="h-auto flex-none justify-start px-3 py-2 @3xl:w-full">
      {icon}
      {label}
    </TabsTrigger>
  );
}

function Panel({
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
