import { RecordChanges } from "@/shell/components/record-changes";
import { Allowed } from "@/shell/components/allowed";
import {
  ArrowLeft,
  ChevronRight,
  ClipboardCheck,
  PackagePlus,
  Pencil,
  RefreshCw,
  Trash2,
  TriangleAlert,
} from "lucide-react";
import { Fragment, useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { Link, useNavigate, useParams } from "react-router";
import { db, type InventoryRow } from "@/lib/db";
import { failureText } from "@/lib/errors";
import {
  currencyCode,
  formatCurrency,
  formatDisplayDate,
  formatQuantity,
  humanize,
} from "@/lib/format";
import { usePagedList } from "@/lib/use-paged-list";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { NoticeCard } from "@/shell/components/empty-state";
import { LoadingView } from "@/shell/components/spinner";
import { useFarmStore } from "@/state/farm-store";
import { BatchTraceLink } from "@/screens/trace/trace-links";
import { batchIdOf } from "@/screens/trace/trace-logic";
import { CountStockDialog } from "./count-stock-dialog";
import { DeleteItemDialog } from "./delete-item-dialog";
import { EditInventoryItemDialog } from "./edit-inventory-item-dialog";
import { MovementHistory } from "./movement-history";
import { ReceiveStockDialog } from "./receive-stock-dialog";
import { RecordLossDialog } from "./record-loss-dialog";
import { StatusBadge, StockLevelBar } from "./stock-display";
import { currencyOf, useFarmSettings } from "./use-farm-settings";

const plainNumber = new Intl.NumberFormat(undefined, { maximumFractionDigits: 3 });

type OpenDialog = "receive" | "count" | "delete" | null;

function Crumbs({ name }: { name: string }) {
  const items: [string, string | null][] = [
    ["Dashboard", "/dashboard"],
    ["Inventory", "/inventory"],
    [name, null],
  ];
  return (
    <nav aria-label="Breadcrumb" className="min-w-0">
      <ol className="flex flex-wrap items-center gap-1.5 text-sm text-muted-foreground">
        {items.map(([label, to], index) => (
          <Fragment key={label + index}>
            {index > 0 && (
              <li role="presentation" aria-hidden="true">
                <ChevronRight className="size-3.5" />
              </li>
            )}
            <li className="min-w-0 truncate">
              {to ? (
                <Link to={to} className="transition-colors hover:text-foreground">
                  {label}
                </Link>
              ) : (
                <span aria-current="page" className="font-medium text-foreground">
                  {label}
                </span>
              )}
            </li>
          </Fragment>
        ))}
      </ol>
    </nav>
  );
}

function SummaryCard({ title, children }: { title: string; children: ReactNode }) {
  return (
    <Card className="gap-1 py-4">
      <CardContent className="px-4">
        <p className="truncate text-sm text-muted-foreground">{title}</p>
        <div className="truncate text-xl font-bold">{children}</div>
      </CardContent>
    </Card>
  );
}

function Row({ label, children }: { label: string; children: ReactNode }) {
  return (
    <>
      <dt className="text-muted-foreground">{label}</dt>
      <dd className="min-w-0 break-words">{children}</dd>
    </>
  );
}

type Load =
  | { state: "loading" }
  | { state: "failed"; message: string }
  | { state: "missing" }
  | { state: "found"; item: InventoryRow };

export function InventoryItemScreen() {
  const { itemId } = useParams();
  const navigate = useNavigate();
  const farm = useFarmStore((state) => state.selectedFarm);
  const settings = useFarmSettings(farm?.id);
  const currency = currencyOf(settings);
  const [load, setLoad] = useState<Load>({ state: "loading" });
  const [dialog, setDialog] = useState<OpenDialog>(null);

  // The movements are read a page at a time once the item is known to be the farm's.
  const shownId = load.state === "found" ? load.item.id : null;
  const fetchMovements = useMemo(
    () =>
      shownId
        ? (offset: number, limit: number) =>
            db.listInventoryMovementsPage(shownId, offset, limit).catch((error: unknown) => {
              console.error("Error loading inventory movements:", error);
              throw error;
            })
        : null,
    [shownId],
  );
  const movements = usePagedList(fetchMovements);
  const reloadMovements = useRef(movements.reload);
  reloadMovements.current = movements.reload;

  const reload = useCallback(async () => {
    if (!farm || !itemId) return;
    try {
      const item = await db.getInventoryItem(itemId);
      // Only the selected farm's items are shown here.
      if (!item || item.farm_id !== farm.id) {
        setLoad({ state: "missing" });
        return;
      }
      setLoad({ state: "found", item });
      // A no-op until the first page of this item is asked for; after a change it reads the
      // list again.
      await reloadMovements.current();
    } catch (error) {
      // An item of a farm this account cannot see is refused as not found: it is missing here.
      if (/not found$/.test(failureText(error))) {
        setLoad({ state: "missing" });
        return;
      }
      console.error("Error loading inventory item:", error);
      setLoad({ state: "failed", message: failureText(error) });
    }
  }, [farm, itemId]);

  useEffect(() => {
    setLoad({ state: "loading" });
    void reload();
  }, [reload]);

  if (!farm) {
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={TriangleAlert}
          title="No Farm Selected"
          text="Please select a farm from the sidebar to view and manage inventory."
        />
      </div>
    );
  }
  if (load.state === "loading") {
    return <LoadingView text="Loading inventory item..." className="min-h-[60vh]" />;
  }
  if (load.state === "failed") {
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={TriangleAlert}
          title="Failed to load inventory item"
          text={load.message}
          action={
            <Button variant="outline" onClick={() => void reload()}>
              <RefreshCw aria-hidden="true" />
              Try again
            </Button>
          }
        />
      </div>
    );
  }
  if (load.state === "missing") {
    return (
      <div className="p-4 md:p-6">
        <NoticeCard
          icon={TriangleAlert}
          title="Item Not Found"
          text="The inventory item you're looking for could not be found."
          action={
            <Button asChild>
              <Link to="/inventory">
                <ArrowLeft aria-hidden="true" />
                Back to Inventory
              </Link>
            </Button>
          }
        />
      </div>
    );
  }

  const { item } = load;
  const minimum = item.min_stock_level ?? 0;
  const openChange = (which: OpenDialog) => (open: boolean) => setDialog(open ? which : null);
  const refresh = () => void reload();

  return (
    <div className="@container flex flex-col gap-6 p-4 md:p-6">
      <Crumbs name={item.product_name} />

      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <div className="flex flex-wrap items-center gap-3">
            <h1 className="text-2xl font-bold tracking-tight break-words">{item.product_name}</h1>
            <StatusBadge status={item.status} />
          </div>
          <p className="text-muted-foreground">
            {item.category || "Uncategorized"} • {humanize(item.product_type)}
          </p>
        </div>
        <div className="flex flex-wrap gap-2">
          <Allowed right="fieldWork">
            <Button variant="outline" onClick={() => setDialog("receive")}>
              <PackagePlus aria-hidden="true" />
              Receive Stock
            </Button>
            <Button variant="outline" onClick={() => setDialog("count")}>
              <ClipboardCheck aria-hidden="true" />
              Count Stock
            </Button>
          </Allowed>
          <Allowed right="manage">
            <EditInventoryItemDialog
              key={item.updated_at}
              item={item}
              trigger={
                <Button variant="outline">
                  <Pencil aria-hidden="true" />
                  Edit Item
                </Button>
              }
              onItemUpdated={(updated) => {
                setLoad({ state: "found", item: updated });
                refresh();
              }}
            />
          </Allowed>
          <Allowed right="fieldWork">
            <RecordLossDialog
              key={`loss-${item.updated_at}`}
              item={item}
              currency={currency}
              trigger={
                <Button variant="outline">
                  <TriangleAlert aria-hidden="true" />
                  Record Loss
                </Button>
              }
              onRecordUpdated={refresh}
            />
          </Allowed>
          <Allowed right="manage">
            <Button variant="destructive" onClick={() => setDialog("delete")}>
              <Trash2 aria-hidden="true" />
              Delete
            </Button>
          </Allowed>
        </div>
      </div>

      <section aria-label="Item summary" className="grid grid-cols-2 gap-4 @3xl:grid-cols-4">
        <SummaryCard title="Status">{humanize(item.status)}</SummaryCard>
        <SummaryCard title="Current Stock">{formatQuantity(item.quantity, item.unit)}</SummaryCard>
        <SummaryCard title={`Unit Cost (${currencyCode(currency)})`}>
          {plainNumber.format(item.unit_cost ?? 0)}
        </SummaryCard>
        <SummaryCard title={`Total Value (${currencyCode(currency)})`}>
          {plainNumber.format(item.total_value ?? 0)}
        </SummaryCard>
      </section>

      <Card>
        <CardHeader>
          <CardTitle>Stock Level</CardTitle>
          <CardDescription>Current stock relative to minimum and maximum levels</CardDescription>
        </CardHeader>
        <CardContent className="flex flex-col gap-3 text-sm">
          <div className="flex flex-wrap justify-between gap-x-4 gap-y-1">
            <span>
              Minimum: {minimum} {item.unit}
            </span>
            <span className="font-medium">Current: {formatQuantity(item.quantity, item.unit)}</span>
            <span>
              Maximum: {item.max_stock_level ? `${item.max_stock_level} ${item.unit}` : "not set"}
            </span>
          </div>
          <StockLevelBar item={item} />
          {item.quantity <= minimum && (
            <p className="flex items-center gap-2 text-yellow-700 dark:text-yellow-300">
              <TriangleAlert className="size-4" aria-hidden="true" />
              Stock level is below minimum threshold
            </p>
          )}
        </CardContent>
      </Card>

      <div className="grid gap-6 @3xl:grid-cols-2">
        <Card>
          <CardHeader>
            <CardTitle>Basic Information</CardTitle>
          </CardHeader>
          <CardContent>
            <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-2 text-sm">
              <Row label="Product Type">{humanize(item.product_type)}</Row>
              <Row label="Category">{item.category || "Not specified"}</Row>
              <Row label="Quality Grade">{item.quality_grade || "Not specified"}</Row>
              <Row label="Packaging">{item.packaging_type || "Not specified"}</Row>
            </dl>
            <div className="mt-3 flex flex-col gap-1 text-sm">
              {item.location && <p className="break-words">Location: {item.location}</p>}
              {item.supplier && <p className="break-words">Supplier: {item.supplier}</p>}
              {item.batch_lot_number && (
                <p className="break-words">
                  Batch/Lot:{" "}
                  <BatchTraceLink batchId={batchIdOf(item)} label={item.batch_lot_number} />
                </p>
              )}
            </div>
          </CardContent>
        </Card>
        <Card>
          <CardHeader>
            <CardTitle>Dates & Financial</CardTitle>
          </CardHeader>
          <CardContent>
            <dl className="grid grid-cols-[auto_1fr] gap-x-4 gap-y-2 text-sm">
              {item.purchase_date && (
                <Row label="Purchase Date">{formatDisplayDate(item.purchase_date)}</Row>
              )}
              {item.expiry_date && (
                <Row label="Expiry Date">{formatDisplayDate(item.expiry_date)}</Row>
              )}
              <Row label="Created">{formatDisplayDate(item.created_at)}</Row>
              <Row label="Last Updated">{formatDisplayDate(item.updated_at)}</Row>
              <Row label="Unit Cost">{formatCurrency(item.unit_cost ?? 0, currency)}</Row>
              <Row label="Total Value">{formatCurrency(item.total_value ?? 0, currency)}</Row>
            </dl>
            <RecordChanges
              farmId={item.farm_id}
              recordId={item.id}
              version={item.updated_at}
              className="mt-4"
            />
          </CardContent>
        </Card>
      </div>

      {item.notes && (
        <Card>
          <CardHeader>
            <CardTitle>Notes</CardTitle>
          </CardHeader>
          <CardContent>
            <p className="text-sm break-words whitespace-pre-wrap">{item.notes}</p>
          </CardContent>
        </Card>
      )}

      <MovementHistory list={movements} unit={item.unit} />

      {dialog === "receive" && (
        <ReceiveStockDialog
          item={item}
          currency={currency}
          open
          onOpenChange={openChange("receive")}
          onReceived={refresh}
        />
      )}
      {dialog === "count" && (
        <CountStockDialog item={item} open onOpenChange={openChange("count")} onCounted={refresh} />
      )}
      {dialog === "delete" && (
        <DeleteItemDialog
          item={item}
          currency={currency}
          open
          onOpenChange={openChange("delete")}
          onDeleted={() => navigate("/inventory")}
        />
      )}
    </div>
  );
}
