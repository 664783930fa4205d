import { Allowed } from "@/shell/components/allowed";
import { failureText } from "@/lib/errors";
import { keepsLivestock } from "@/lib/farm-kinds";
import {
  Activity,
  Baby,
  CopyPlus,
  Heart,
  PawPrint,
  Plus,
  Search,
  Stethoscope,
  TriangleAlert,
  Upload,
  type LucideIcon,
} from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { toast } from "sonner";
import { toastDeleted } from "@/shell/deleted-toast";
import { animalName } from "./animal-name";
import { db, type LivestockRow, type LivestockSummary } from "@/lib/db";
import { todayLocal } from "@/lib/dates";
import { usePagedList } from "@/lib/use-paged-list";
import { Button } from "@/shell/components/button";
import { SearchField } from "@/shell/components/search-field";
import { Card, CardContent } from "@/shell/components/card";
import { ConfirmDialog, deleteQuestion } from "@/shell/components/confirm-dialog";
import { EmptyState, NoticeCard } from "@/shell/components/empty-state";
import {
  Select,
  SelectContent,
  SelectItem,
  SelectTrigger,
  SelectValue,
} from "@/shell/components/select";
import { LoadingView } from "@/shell/components/spinner";
import { WindowedGrid } from "@/shell/components/windowed-grid";
import { useFarmStore, type Farm } from "@/state/farm-store";
import { AnimalCard } from "./animal-card";
import { ImportDialog } from "@/screens/imports/import-dialog";
import { AddSeveralAnimalsDialog } from "./add-several-dialog";
import { AnimalDialog } from "./animal-dialog";
import {
  ALL,
  formFromAnimal,
  freshForm,
  isFiltering,
  missingIdentity,
  nextAnimalForm,
  recordFromForm,
  type AnimalForm,
} from "./livestock-logic";
import { ANIMAL_TYPES, HEALTH_STATUSES } from "./livestock-options";

export function LivestockScreen() {
  const farm = useFarmStore((state) => state.selectedFarm);
  const farmsLoading = useFarmStore((state) => state.isLoading);

  if (!farm) {
    if (farmsLoading) return <LoadingView text="Loading farms..." className="min-h-[60vh]" />;
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={PawPrint}
          title="No Farm Selected"
          text="Please select a farm from the sidebar to view and manage livestock."
        />
      </div>
    );
  }
  if (!keepsLivestock(farm.farmType)) {
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={TriangleAlert}
          title="Not a Livestock Farm"
          text={`${farm.name} is a ${farm.farmType} farm. Livestock management is only available for livestock and mixed farms.`}
        />
      </div>
    );
  }
  return <LivestockRegister key={farm.id} farm={farm} />;
}

type DialogState = { mode: "add" } | { mode: "edit"; animal: LivestockRow } | null;

// The host reads the register a page at a time; more are read as the cards scroll into view.
const PAGE_SIZE = 100;
const NO_FIGURES: LivestockSummary = { total: 0, healthy: 0, pregnant: 0, needCheckup: 0 };

function LivestockRegister({ farm }: { farm: Farm }) {
  const [search, setSearch] = useState("");
  const [typeFilter, setTypeFilter] = useState(ALL);
  const [healthFilter, setHealthFilter] = useState(ALL);
  const [dialog, setDialog] = useState<DialogState>(null);
  const [form, setForm] = useState<AnimalForm>(() => freshForm());
  const [saving, setSaving] = useState(false);
  const [removing, setRemoving] = useState<LivestockRow | null>(null);
  const [bulk, setBulk] = useState<"several" | "import" | null>(null);

  // The search and filters run on the host; a changed one starts the list over. "Need Checkup"
  // counts from the day the cards count their days from, taken when each page is read.
  const fetchPage = useCallback(
    async (offset: number, limit: number) => {
      const query = { search, type: typeFilter, health: healthFilter, today: todayLocal() };
      try {
        return await db.listLivestockPage(farm.id, query, offset, limit);
      } catch (error) {
        console.error("Failed to load livestock:", error);
        toast.error("Failed to load livestock data");
        throw error;
      }
    },
    [farm.id, search, typeFilter, healthFilter],
  );
  const list = usePagedList(fetchPage, PAGE_SIZE);
  const { reload } = list;
  const stats = list.summary ?? NO_FIGURES;
  // "Due in" lines and ages move with the clock, so one instant per list change.
  const now = useMemo(() => {
    void list.rows;
    return Date.now();
  }, [list.rows]);

  const openAdd = () => {
    setForm(freshForm());
    setDialog({ mode: "add" });
  };
  const openEdit = useCallback((animal: LivestockRow) => {
    setForm(formFromAnimal(animal));
    setDialog({ mode: "edit", animal });
  }, []);
  const closeDialog = (open: boolean) => {
    if (!open) setDialog(null);
  };

  const save = async (again = false): Promise<boolean> => {
    if (!dialog) return false;
    if (dialog.mode === "add" && missingIdentity(form)) {
      toast.error("Name or Tag Number is required");
      return false;
    }
    const record = recordFromForm(form);
    setSaving(true);
    try {
      if (dialog.mode === "add") {
        await db.createLivestock(farm.id, record);
        toast.success("Animal record added successfully");
      } else {
        await db.updateLivestock(dialog.animal.id, record);
        toast.success("Animal record updated successfully");
      }
      if (again && dialog.mode === "add") setForm(nextAnimalForm(form));
      else setDialog(null);
      void reload();
      return true;
    } catch (error) {
      const context =
        dialog.mode === "add" ? "Failed to add animal record" : "Failed to update animal record";
      console.error(`${context}:`, error);
      toast.error(context, { description: failureText(error) });
      return false;
    } finally {
      setSaving(false);
    }
  };

  const remove = async () => {
    if (!removing) return;
    try {
      const deleted = await db.deleteLivestock(removing.id);
      toastDeleted("Animal record deleted successfully", deleted, {
        onRestored: () => void reload(),
      });
      void reload();
    } catch (error) {
      console.error("Failed to delete animal record:", error);
      toast.error("Failed to delete animal record");
    }
  };

  const filtering = isFiltering({ search, type: typeFilter, health: healthFilter });

  const removal = deleteQuestion(
    "animal",
    removing ? animalName(removing) : "",
    "Its expenses and records stay in the books.",
  );
  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Livestock</h1>
          <p className="break-words text-muted-foreground">Manage livestock for {farm.name}</p>
        </div>
        <Allowed right="manage">
          <div className="flex flex-wrap gap-2">
            <Button variant="outline" onClick={() => setBulk("import")}>
              <Upload aria-hidden="true" />
              Import
            </Button>
            <Button variant="outline" onClick={() => setBulk("several")}>
              <CopyPlus aria-hidden="true" />
              Add Several
            </Button>
            <Button onClick={openAdd}>
              <Plus aria-hidden="true" />
              Add Animal
            </Button>
          </div>
        </Allowed>
      </div>

      <div className="flex flex-col gap-3 @xl:flex-row">
        <SearchField
          label="Search livestock"
          placeholder="Search livestock..."
          value={search}
          onChange={setSearch}
          className="flex-1"
        />
        <FilterSelect
          label="Type"
          value={typeFilter}
          onChange={setTypeFilter}
          allLabel="All Types"
          options={ANIMAL_TYPES}
        />
        <FilterSelect
          label="Status"
          value={healthFilter}
          onChange={setHealthFilter}
          allLabel="All Status"
          options={HEALTH_STATUSES}
        />
      </div>

      <div className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
        <StatCard label="Total Animals" value={stats.total} icon={Activity} />
        <StatCard label="Healthy" value={stats.healthy} icon={Heart} tone="text-green-600" />
        <StatCard label="Pregnant" value={stats.pregnant} icon={Baby} tone="text-purple-600" />
        <StatCard
          label="Need Checkup"
          value={stats.needCheckup}
          icon={Stethoscope}
          tone="text-yellow-600"
        />
      </div>

      {list.loading && list.summary === null ? (
        <LoadingView text="Loading livestock..." />
      ) : list.error !== null && list.summary === null ? (
        <Card>
          <CardContent>
            <EmptyState
              icon={TriangleAlert}
              title="Failed to load livestock data"
              text="The animal records could not be read."
              action={
                <Button variant="outline" onClick={() => void reload()}>
                  Try again
                </Button>
              }
            />
          </CardContent>
        </Card>
      ) : list.rows.length === 0 ? (
        <Card>
          <CardContent>
            {filtering ? (
              <EmptyState
                icon={Search}
                title="No animals found"
                text="Try adjusting your search or filters to find animals."
              />
            ) : (
              <EmptyState
                icon={PawPrint}
                title="No livestock yet"
                text="Add your first animal to get started with livestock management."
                action={
                  <Allowed right="manage">
                    <Button onClick={openAdd}>
                      <Plus aria-hidden="true" />
                      Add First Animal
                    </Button>
                  </Allowed>
                }
              />
            )}
          </CardContent>
        </Card>
      ) : (
        <WindowedGrid
          aria-label="Animals"
          items={list.rows}
          getKey={(animal) => animal.id}
          columnsFor={(width) => (width >= 640 ? 2 : 1)}
          estimateRowHeight={320}
          onShown={list.showThrough}
          renderItem={(animal) => (
            <AnimalCard animal={animal} now={now} onEdit={openEdit} onRemove={setRemoving} />
          )}
        />
      )}

      <AnimalDialog
        mode={dialog?.mode ?? "add"}
        open={dialog !== null}
        onOpenChange={closeDialog}
        form={form}
        onChange={(changes) => setForm((current) => ({ ...current, ...changes }))}
        onSave={save}
        saving={saving}
      />
      {bulk === "several" && (
        <AddSeveralAnimalsDialog
          farmId={farm.id}
          onClose={() => setBulk(null)}
          onSaved={() => {
            setBulk(null);
            void reload();
          }}
        />
      )}
      {bulk === "import" && (
        <ImportDialog
          farmId={farm.id}
          initialKind="livestock"
          onClose={() => setBulk(null)}
          onImported={() => void reload()}
        />
      )}
      <ConfirmDialog
        open={removing !== null}
        onOpenChange={(open) => !open && setRemoving(null)}
        title={removal.title}
        message={removal.question}
        confirmLabel={removal.confirmLabel}
        destructive
        onConfirm={remove}
      />
    </div>
  );
}

function FilterSelect({
  label,
  value,
  onChange,
  allLabel,
  options,
}: {
  label: string;
  value: string;
  onChange: (value: string) => void;
  allLabel: string;
  options: { value: string; label: string }[];
}) {
  return (
    <Select value={value} onValueChange={onChange}>
      <SelectTrigger aria-label={`Filter by ${label.toLowerCase()}`} className="@xl:w-44">
        <SelectValue placeholder={label} />
      </SelectTrigger>
      <SelectContent>
        <SelectItem value={ALL}>{allLabel}</SelectItem>
        {options.map((option) => (
          <SelectItem key={option.value} value={option.value}>
            {option.label}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
}

function StatCard({
  label,
  value,
  icon: Icon,
  tone,
}: {
  label: string;
  value: number;
  icon: LucideIcon;
  tone?: string;
}) {
  return (
    <Card className="gap-2 py-4" role="group" aria-label={label}>
      <CardContent className="flex items-center justify-between gap-2 px-4">
        <div className="min-w-0">
          <p className="truncate text-sm text-muted-foreground">{label}</p>
          <p className="text-2xl font-bold tabular-nums">{value}</p>
        </div>
        <Icon aria-hidden="true" className={`size-6 shrink-0 ${tone ?? "text-muted-foreground"}`} />
      </CardContent>
    </Card>
  );
}
