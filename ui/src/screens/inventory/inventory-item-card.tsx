import { Allowed } from "@/shell/components/allowed";
import { Eye, MoreVertical, Pencil, RotateCcw, Trash2, TriangleAlert } from "lucide-react";
import { useState } from "react";
import { useNavigate } from "react-router";
import type { InventoryRow } from "@/lib/db";
import { formatCurrency, formatDisplayDate, formatQuantity } from "@/lib/format";
import { Button } from "@/shell/components/button";
import { Card, CardContent, CardHeader, CardTitle } from "@/shell/components/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/shell/components/dropdown-menu";
import { DeleteItemDialog } from "./delete-item-dialog";
import { EditInventoryItemDialog } from "./edit-inventory-item-dialog";
import { ReceiveStockDialog } from "./receive-stock-dialog";
import { RecordLossDialog } from "./record-loss-dialog";
import { CategoryBadge, StatusBadge, StockIcon, StockLevelBar } from "./stock-display";

type OpenDialog = "edit" | "loss" | "receive" | "delete" | null;

export function InventoryItemCard({
  item,
  currency,
  onChanged,
}: {
  item: InventoryRow;
  currency: string;
  /** Called after any change made from the card; the list reloads. */
  onChanged: () => void;
}) {
  const navigate = useNavigate();
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const openChange = (which: OpenDialog) => (open: boolean) => setDialog(open ? which : null);

  return (
    <Card role="group" aria-label={item.product_name} className="gap-4">
      <CardHeader>
        <div className="flex items-start gap-3">
          <StockIcon item={item} className="mt-0.5 shrink-0" />
          <div className="min-w-0 flex-1">
            <CardTitle className="truncate text-base" title={item.product_name}>
              {item.product_name}
            </CardTitle>
            <div className="mt-1.5 flex flex-wrap gap-1.5">
              <CategoryBadge category={item.category} />
              <StatusBadge status={item.status} />
            </div>
          </div>
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button variant="ghost" size="icon" aria-label={`Actions for ${item.product_name}`}>
                <MoreVertical />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              <DropdownMenuItem onSelect={() => navigate(`/inventory/${item.id}`)}>
                <Eye /> View Details
              </DropdownMenuItem>
              <Allowed right="manage">
                <DropdownMenuItem onSelect={() => setDialog("edit")}>
                  <Pencil /> Edit Item
                </DropdownMenuItem>
              </Allowed>
              <Allowed right="fieldWork">
                <DropdownMenuItem onSelect={() => setDialog("loss")}>
                  <TriangleAlert /> Record Loss
                </DropdownMenuItem>
                <DropdownMenuItem onSelect={() => setDialog("receive")}>
                  <RotateCcw /> Reorder
                </DropdownMenuItem>
              </Allowed>
              <Allowed right="manage">
                <DropdownMenuSeparator />
                <DropdownMenuItem variant="destructive" onSelect={() => setDialog("delete")}>
                  <Trash2 /> Delete Item
                </DropdownMenuItem>
              </Allowed>
            </DropdownMenuContent>
          </DropdownMenu>
        </div>
      </CardHeader>
      <CardContent className="flex flex-col gap-3 text-sm">
        <div className="grid gap-1.5">
          <div className="flex justify-between gap-2">
            <span className="text-muted-foreground">Stock Level</span>
            <span className="font-medium">
              {/* "5 / 0 liters" reads as nonsense when no maximum is set. */}
              {item.max_stock_level
                ? `${formatQuantity(item.quantity)} / ${formatQuantity(item.max_stock_level, item.unit)}`
                : formatQuantity(item.quantity, item.unit)}
            </span>
          </div>
          <StockLevelBar item={item} />
        </div>
        <dl className="grid grid-cols-2 gap-x-4 gap-y-2">
          <div className="min-w-0">
            <dt className="text-xs text-muted-foreground">Unit Price</dt>
            <dd className="truncate font-medium">
              {formatCurrency(item.unit_cost ?? 0, currency)}
            </dd>
          </div>
          <div className="min-w-0">
            <dt className="text-xs text-muted-foreground">Total Value</dt>
            <dd className="truncate font-medium">
              {formatCurrency(item.total_value ?? 0, currency)}
            </dd>
          </div>
          <div className="min-w-0">
            <dt className="text-xs text-muted-foreground">Location</dt>
            <dd className="truncate">{item.location || "Not specified"}</dd>
          </div>
          <div className="min-w-0">
            <dt className="text-xs text-muted-foreground">Last Updated</dt>
            <dd className="truncate">{formatDisplayDate(item.updated_at)}</dd>
          </div>
        </dl>
        <div className="border-t pt-2">
          <span className="text-xs text-muted-foreground">Supplier</span>
          <p className="min-h-5 truncate">{item.supplier ?? ""}</p>
        </div>
      </CardContent>

      {dialog === "edit" && (
        <EditInventoryItemDialog
          item={item}
          open
          onOpenChange={openChange("edit")}
          onItemUpdated={onChanged}
        />
      )}
      {/* Kept mounted: a half-filled loss survives closing the dialog. */}
      <RecordLossDialog
        item={item}
        currency={currency}
        trigger={null}
        open={dialog === "loss"}
        onOpenChange={openChange("loss")}
        onRecordUpdated={onChanged}
      />
      {dialog === "receive" && (
        <ReceiveStockDialog
          item={item}
          currency={currency}
          open
          onOpenChange={openChange("receive")}
          onReceived={onChanged}
        />
      )}
      {dialog === "delete" && (
        <DeleteItemDialog
          item={item}
          currency={currency}
          open
          onOpenChange={openChange("delete")}
          onDeleted={onChanged}
        />
      )}
    </Card>
  );
}
