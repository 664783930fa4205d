// Who may use the farm: the people list with their roles, giving an account of this computer a
// role (or making one), changing and withdrawing roles, and handing the farm over. The host
// refuses what the role may not do; this panel only offers what it may.
import { Crown, UserMinus, UserPlus } from "lucide-react";
import { useCallback, useEffect, useState, type FormEvent } from "react";
import { toast } from "sonner";
import { db, type FarmPersonRow, type PermissionType } from "@/lib/db";
import { failureText, messageOf } from "@/lib/errors";
import { formatDisplayDate } from "@/lib/format";
import { grantableRoles } from "@/lib/rights";
import { Button } from "@/shell/components/button";
import { ConfirmDialog } from "@/shell/components/confirm-dialog";
import { FormError, FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { PermissionBadge } from "@/shell/components/permission-badge";
import { SelectField } from "@/shell/components/select-field";
import { SettingsPanel } from "@/shell/components/settings-controls";
import { Tabs, TabsList, TabsTrigger } from "@/shell/components/tabs";
import { useAuthStore } from "@/state/auth-store";
import { useFarmStore, type Farm } from "@/state/farm-store";

const ROLE_LABELS: Record<string, string> = {
  MANAGER: "Manager: runs the farm",
  WORKER: "Worker: tasks, records, harvests, stock, animals",
  VIEWER: "Viewer: reads only",
};

type Pending =
  { kind: "withdraw"; person: FarmPersonRow } | { kind: "transfer"; person: FarmPersonRow } | null;

export function FarmPeoplePanel({ farm }: { farm: Farm }) {
  const me = useAuthStore((state) => state.user);
  const refetchFarms = useFarmStore((state) => state.refetchFarms);
  const myRole = farm.permissions.permissionType;
  const roles = grantableRoles(myRole);
  const [people, setPeople] = useState<FarmPersonRow[] | null>(null);
  const [loadError, setLoadError] = useState("");
  const [pending, setPending] = useState<Pending>(null);

  const load = useCallback(async () => {
    setLoadError("");
    try {
      setPeople(await db.listFarmPeople(farm.id));
    } catch (error) {
      setLoadError(messageOf(error) || "Failed to load the people of this farm");
    }
  }, [farm.id]);

  useEffect(() => {
    void load();
  }, [load]);

  const act = async (work: () => Promise<unknown>, done: string) => {
    try {
      await work();
      toast.success(done);
    } catch (error) {
      toast.error("The change was not saved", { description: failureText(error) });
    }
    await load();
  };

  const mayChange = (person: FarmPersonRow) =>
    Number(person.is_active) === 1 &&
    person.user_id !== me?.id &&
    roles.includes(person.permission_type);

  return (
    <SettingsPanel
      title="People"
      description="Who may use this farm on this computer, and what each of them may do."
    >
      {loadError ? (
        <div role="alert" className="flex flex-wrap items-center gap-3 text-sm">
          <span className="text-destructive">{loadError}</span>
          <Button variant="outline" size="sm" onClick={() => void load()}>
            Try again
          </Button>
        </div>
      ) : (
        <ul aria-label="People with access" className="flex flex-col divide-y rounded-md border">
          {(people ?? []).map((person) => {
            const active = Number(person.is_active) === 1;
            return (
              <li
                key={person.user_id}
                aria-label={person.full_name}
                className="flex flex-wrap items-center gap-3 p-3"
              >
                <div className="min-w-0 flex-1">
                  <p className="font-medium break-words">
                    {person.full_name}
                    {person.user_id === me?.id && (
                      <span className="text-muted-foreground"> (you)</span>
                    )}
                  </p>
                  <p className="text-sm break-all text-muted-foreground">{person.email}</p>
                  {!active && (
                    <p className="text-xs text-muted-foreground">
                      Access withdrawn (granted {formatDisplayDate(person.granted_at)})
                    </p>
                  )}
                </div>
                {mayChange(person) ? (
                  <SelectField
                    label={<span className="sr-only">Role of {person.full_name}</span>}
                    value={person.permission_type}
                    options={roles.map((role) => ({ value: role, label: role }))}
                    onChange={(role) =>
                      void act(
                        () => db.changeFarmAccess(farm.id, person.user_id, role as PermissionType),
                        `${person.full_name} is now ${role}`,
                      )
                    }
                    className="w-36"
                  />
                ) : (
                  <PermissionBadge
                    permission={person.permission_type}
                    className={active ? undefined : "opacity-60"}
                  />
                )}
                {myRole === "OWNER" && active && person.user_id !== me?.id && (
                  <Button
                    variant="outline"
                    size="sm"
                    onClick={() => setPending({ kind: "transfer", person })}
                  >
                    <Crown aria-hidden="true" />
                    Make owner
                  </Button>
                )}
                {mayChange(person) && (
                  <Button
                    variant="outline"
                    size="sm"
                    onClick={() => setPending({ kind: "withdraw", person })}
                  >
                    <UserMinus aria-hidden="true" />
                    Withdraw access
                  </Button>
                )}
              </li>
            );
          })}
        </ul>
      )}

      {roles.length > 0 && <AddPerson farmId={farm.id} roles={roles} onAdded={load} />}

      <ConfirmDialog
        open={pending?.kind === "withdraw"}
        onOpenChange={(open) => !open && setPending(null)}
        title="Withdraw access"
        message={`${pending?.person.full_name ?? ""} will no longer open ${farm.name}. What they recorded stays.`}
        confirmLabel="Withdraw access"
        destructive
        onConfirm={async () => {
          if (pending) {
            const { person } = pending;
            await act(
              () => db.withdrawFarmAccess(farm.id, person.user_id),
              `${person.full_name} no longer has access`,
            );
          }
          setPending(null);
        }}
      />
      <ConfirmDialog
        open={pending?.kind === "transfer"}
        onOpenChange={(open) => !open && setPending(null)}
        title="Hand over ownership"
        message={`${pending?.person.full_name ?? ""} becomes the owner of ${farm.name}, and you its manager.`}
        confirmLabel="Hand over"
        onConfirm={async () => {
          if (pending) {
            const { person } = pending;
            await act(
              () => db.transferFarmOwnership(farm.id, person.user_id),
              `${person.full_name} now owns ${farm.name}`,
            );
            await refetchFarms();
          }
          setPending(null);
        }}
      />
    </SettingsPanel>
  );
}

const EMPTY = { email: "", fullName: "", password: "" };

/** Gives an existing account access by e-mail, or makes a new one with a first password. */
function AddPerson({
  farmId,
  roles,
  onAdded,
}: {
  farmId: string;
  roles: string[];
  onAdded: () => Promise<void>;
}) {
  const [mode, setMode] = useState<"existing" | "new">("existing");
  const [values, setValues] = useState(EMPTY);
  const [role, setRole] = useState<string>(roles[roles.length - 1] ?? "VIEWER");
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);
  const set = (key: keyof typeof EMPTY) => (value: string) =>
    setValues((current) => ({ ...current, [key]: value }));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    setError("");
    const email = values.email.trim();
    if (!email || (mode === "new" && (!values.fullName.trim() || !values.password))) {
      setError("Please fill in all fields");
      return;
    }
    setBusy(true);
    try {
      const person =
        mode === "existing"
          ? await db.grantFarmAccess(farmId, email, role as PermissionType)
          : await db.createFarmAccount(
              farmId,
              values.fullName.trim(),
              email,
              values.password,
              role as PermissionType,
            );
      toast.success(`${person.full_name} now has access as ${person.permission_type}`);
      setValues(EMPTY);
      await onAdded();
    } catch (failure) {
      setError(messageOf(failure) || "The person was not added");
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      aria-label="Add a person"
      onSubmit={submit}
      className="flex flex-col gap-4 rounded-md border p-4"
    >
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h4 className="font-medium">Add a person</h4>
        <Tabs value={mode} onValueChange={(value) => setMode(value as "existing" | "new")}>
          <TabsList>
            <TabsTrigger value="existing">Existing account</TabsTrigger>
            <TabsTrigger value="new">New account</TabsTrigger>
          </TabsList>
        </Tabs>
      </div>
      <div className="grid items-start gap-4 @xl:grid-cols-2">
        {mode === "new" && (
          <FormField label="Full Name">
            <Input
              value={values.fullName}
              onChange={(event) => set("fullName")(event.target.value)}
              autoComplete="off"
            />
          </FormField>
        )}
        <FormField label="Email">
          <Input
            type="email"
            value={values.email}
            onChange={(event) => set("email")(event.target.value)}
            autoComplete="off"
          />
        </FormField>
        {mode === "new" && (
          <FormField
            label="First Password"
            description="They choose their own the first time they sign in."
          >
            <Input
              type="password"
              value={values.password}
              onChange={(event) => set("password")(event.target.value)}
              autoComplete="new-password"
            />
          </FormField>
        )}
        <SelectField
          label="Role"
          value={role}
          options={roles.map((value) => ({ value, label: ROLE_LABELS[value] ?? value }))}
          onChange={setRole}
        />
      </div>
      <FormError>{error}</FormError>
      <div>
        <Button type="submit" disabled={busy}>
          <UserPlus aria-hidden="true" />
          {mode === "existing" ? "Give access" : "Create account and give access"}
        </Button>
      </div>
    </form>
  );
}
