import {
  Bell,
  Database,
  Globe,
  History,
  Palette,
  Save,
  Settings,
  Shield,
  Trash2,
  TriangleAlert,
  User,
} from "lucide-react";
import { useEffect, useState } from "react";
import { useSearchParams } from "react-router";
import { toast } from "sonner";
import { nowIso } from "@/lib/dates";
import { db, type UserProfile } from "@/lib/db";
import { failureText } from "@/lib/errors";
import { Button } from "@/shell/components/button";
import { Card, CardContent } from "@/shell/components/card";
import { FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { Separator } from "@/shell/components/separator";
import {
  ChoiceField,
  SettingsPanel,
  SettingsTab,
  SettingsTabs,
  SwitchRow,
} from "@/shell/components/settings-controls";
import { TabsContent } from "@/shell/components/tabs";
import { useAuthStore } from "@/state/auth-store";
import { useFarmStore } from "@/state/farm-store";
import { DeleteAccountDialog } from "./delete-account-dialog";
import { timezoneOptionsWith } from "@/lib/timezones";
import {
  DENSITY_OPTIONS,
  FONT_SIZE_OPTIONS,
  INITIAL_PROFILE_FORM,
  LANGUAGE_OPTIONS,
  NOTIFICATION_SWITCHES,
  PRIVACY_NOTE,
  formFromProfile,
  profileWithForm,
  type NotificationKey,
  type ProfileForm,
} from "./profile-form";
import { DailyReminderSwitch } from "./daily-reminder-switch";
import { DataManagement } from "./data-management";
import { SecurityPanel } from "./security-panel";
import { RecentlyDeleted } from "./recently-deleted";

const APP_NAME = "Ploverly Farm Management";
const APP_VERSION = "0.1.0";

export function UserSettingsScreen() {
  const user = useAuthStore((state) => state.user);
  const selectedFarm = useFarmStore((state) => state.selectedFarm);
  const [form, setForm] = useState<ProfileForm>(INITIAL_PROFILE_FORM);
  const [deleteOpen, setDeleteOpen] = useState(false);
  const [searchParams] = useSearchParams();

  const userId = user?.id ?? null;
  useEffect(() => {
    const current = useAuthStore.getState().user;
    if (!current) return;
    let live = true;
    db.getOrCreateUserProfile(current.id, current.fullName)
      .then((profile) => {
        console.log("Loading profile data:", profile);
        if (live)
          setForm(formFromProfile(profile as unknown as Record<string, unknown>, current.email));
      })
      .catch((error: unknown) => console.error("Error loading profile:", error));
    return () => {
      live = false;
    };
  }, [userId]);

  const set =
    <K extends keyof ProfileForm>(key: K) =>
    (value: ProfileForm[K]) =>
      setForm((previous) => ({ ...previous, [key]: value }));
  const setSwitch = (key: NotificationKey, checked: boolean) =>
    setForm((previous) => ({ ...previous, switches: { ...previous.switches, [key]: checked } }));

  const save = async () => {
    if (!user) {
      toast.error("No user found");
      return;
    }
    try {
      const stored = await db.getOrCreateUserProfile(user.id, user.fullName);
      const profile = profileWithForm(
        stored as unknown as Record<string, unknown>,
        form,
        nowIso(),
      ) as unknown as UserProfile;
      await db.saveUserProfile(profile);
      toast.success("Settings saved successfully!", {
        description: "Your profile settings have been updated.",
      });
      console.log("Profile settings saved:", profile);
    } catch (error) {
      console.error("Error saving settings:", error);
      toast.error("Failed to save settings", {
        description: failureText(error),
      });
    }
  };

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Settings</h1>
          <p className="text-muted-foreground">Manage your account settings and preferences</p>
        </div>
        <Button onClick={save}>
          <Save aria-hidden="true" />
          Save Changes
        </Button>
      </div>

      {selectedFarm && (
        <Card className="py-4">
          <CardContent className="flex items-center gap-3">
            <Globe className="size-5 shrink-0 text-primary" aria-hidden="true" />
            <div className="min-w-0">
              <p className="text-sm font-medium">Current Farm</p>
              <p className="truncate text-sm text-muted-foreground">
                {selectedFarm.name} • {selectedFarm.permissions.permissionType}
              </p>
            </div>
          </CardContent>
        </Card>
      )}

      <SettingsTabs
        defaultValue={searchParams.get("tab") ?? "profile"}
        tabs={
          <>
            <SettingsTab value="profile" icon={<User />} label="Profile" />
            <SettingsTab value="notifications" icon={<Bell />} label="Notifications" />
            <SettingsTab value="security" icon={<Shield />} label="Security" />
            <SettingsTab value="appearance" icon={<Palette />} label="Appearance" />
            <SettingsTab value="data" icon={<Database />} label="Data & Privacy" />
            <SettingsTab value="deleted" icon={<History />} label="Recently deleted" />
            <SettingsTab value="advanced" icon={<Settings />} label="Advanced" />
          </>
        }
      >
        <TabsContent value="profile">
          <SettingsPanel
            title="Profile Information"
            description="Update your personal information and preferences."
          >
            <div className="grid items-start gap-4 @xl:grid-cols-2">
              <FormField label="Full Name">
                <Input
                  autoComplete="name"
                  placeholder="Enter your full name"
                  value={form.fullName}
                  onChange={(event) => set("fullName")(event.target.value)}
                />
              </FormField>
              <FormField
                label="Email Address"
                description="Email cannot be changed as it's your primary authentication method"
              >
                <Input
                  type="email"
                  readOnly
                  value={form.email}
                  className="cursor-not-allowed bg-muted text-muted-foreground dark:bg-muted"
                />
              </FormField>
              <ChoiceField
                label="Language"
                value={form.language}
                options={LANGUAGE_OPTIONS}
                onChange={set("language")}
                description="More languages will be available in future updates"
              />
              <ChoiceField
                label="Timezone"
                value={form.timezone}
                options={timezoneOptionsWith(form.timezone)}
                onChange={set("timezone")}
                searchable="Find a time zone"
              />
            </div>
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="notifications">
          <SettingsPanel
            title="Notification Preferences"
            description="Choose how you want to be notified about important events."
          >
            {NOTIFICATION_SWITCHES.map((row, index) => (
              <div key={row.key} className="flex flex-col gap-6">
                <SwitchRow
                  label={row.label}
                  explanation={row.explanation}
                  checked={form.switches[row.key]}
                  onChange={(checked) => setSwitch(row.key, checked)}
                />
                {index === 1 && <Separator />}
              </div>
            ))}
            <DailyReminderSwitch />
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="security">
          <SettingsPanel
            title="Security Settings"
            description="Manage your account security and password."
          >
            <SecurityPanel key={userId ?? "nobody"} userId={userId} />
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="appearance">
          <SettingsPanel
            title="Appearance Settings"
            description="Customize the look and feel of the application."
          >
            <div className="grid items-start gap-4 @xl:grid-cols-2">
              <ChoiceField
                label="Interface Density"
                value={form.interfaceDensity}
                options={DENSITY_OPTIONS}
                onChange={set("interfaceDensity")}
                description="Adjust the spacing and density of interface elements"
              />
              <ChoiceField
                label="Font Size"
                value={form.fontSize}
                options={FONT_SIZE_OPTIONS}
                onChange={set("fontSize")}
                description="Choose your preferred font size for better readability"
              />
            </div>
            <div className="rounded-lg bg-muted p-4">
              <h4 className="mb-1 text-sm font-medium">Theme Settings</h4>
              <p className="text-sm text-muted-foreground">
                Use the theme toggle in the top navigation bar to switch between light, dark, and
                system themes.
              </p>
            </div>
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="data">
          <SettingsPanel
            title="Data & Privacy"
            description="Control your data and privacy settings."
          >
            <p className="text-sm text-muted-foreground">{PRIVACY_NOTE}</p>
            <Separator />
            <DataManagement />
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="deleted">
          <SettingsPanel
            title="Recently deleted"
            description={`What was deleted on ${selectedFarm?.name ?? "the selected farm"} in the last 30 days, newest first. Restoring puts back everything that went with it.`}
          >
            <RecentlyDeleted farmId={selectedFarm?.id ?? null} />
          </SettingsPanel>
        </TabsContent>

        <TabsContent value="advanced">
          <SettingsPanel
            title="Advanced Settings"
            description="Advanced configuration options and danger zone."
          >
            <section className="flex flex-col gap-3">
              <h4 className="font-medium">System &amp; Diagnostics</h4>
              <div className="rounded-lg border p-4">
                <dl className="grid grid-cols-1 gap-4 text-sm sm:grid-cols-2">
                  <div>
                    <dt className="text-muted-foreground">App Name</dt>
                    <dd className="font-medium">{APP_NAME}</dd>
                  </div>
                  <div>
                    <dt className="text-muted-foreground">App Version</dt>
                    <dd className="font-medium">{APP_VERSION}</dd>
                  </div>
                </dl>
              </div>
            </section>
            <section className="flex flex-col gap-3">
              <h4 className="font-medium text-red-600 dark:text-red-400">Danger Zone</h4>
              <div className="flex flex-wrap items-center justify-between gap-4 rounded-lg border border-red-200 bg-red-50/60 p-4 dark:border-red-900/60 dark:bg-red-950/30">
                <div className="flex min-w-0 flex-1 items-start gap-3">
                  <TriangleAlert
                    className="mt-0.5 size-5 shrink-0 text-red-600 dark:text-red-400"
                    aria-hidden="true"
                  />
                  <div className="min-w-0">
                    <p className="font-medium">Delete Account</p>
                    <p className="text-sm text-muted-foreground">
                      Permanently delete your account and all associated data. This action cannot be
                      undone.
                    </p>
                  </div>
                </div>
                <Button variant="destructive" onClick={() => setDeleteOpen(true)}>
                  <Trash2 aria-hidden="true" />
                  Delete Account
                </Button>
              </div>
            </section>
          </SettingsPanel>
        </TabsContent>
      </SettingsTabs>

      <DeleteAccountDialog
        isOpen={deleteOpen}
        onDismiss={() => setDeleteOpen(false)}
        signedIn={user !== null}
      />
    </div>
  );
}
