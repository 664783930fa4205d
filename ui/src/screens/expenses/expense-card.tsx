import { Allowed } from "@/shell/components/allowed";
import { Calendar, MoreVertical, Pencil, Trash2 } from "lucide-react";
import type { ExpenseRow } from "@/lib/db";
import { formatCurrency, formatDisplayDate } from "@/lib/format";
import { storedFlag } from "@/lib/stored-values";
import { Badge, toneClasses } from "@/shell/components/badge";
import { Button } from "@/shell/components/button";
import { Card, CardContent } from "@/shell/components/card";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from "@/shell/components/dropdown-menu";
import { categoryTone, expenseStatusTone } from "./expense-options";
import { tagsOf } from "./expenses-logic";

export function ExpenseCard({
  expense,
  currency,
  spentOn,
  onEdit,
  onDelete,
}: {
  expense: ExpenseRow;
  currency: string;
  /** What the cost is linked to, as the link choices name it. */
  spentOn?: string;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const tags = tagsOf(expense);
  return (
    <Card role="article" aria-label={expense.description} className="break-inside-avoid py-4">
      <CardContent className="flex items-start gap-3 px-4">
        <div className="flex min-w-0 flex-1 flex-col gap-1.5">
          <div className="flex flex-wrap items-center gap-2">
            <h3 className="min-w-0 font-semibold break-words">{expense.description}</h3>
            <Badge variant="outline" className={toneClasses[categoryTone(expense.category)]}>
              {expense.category}
            </Badge>
            <Badge variant="outline" className={toneClasses[expenseStatusTone(expense.status)]}>
              {expense.status}
            </Badge>
            {storedFlag(expense.receipt) && <Badge variant="outline">Receipt</Badge>}
          </div>
          <div className="flex flex-wrap gap-x-4 gap-y-1 text-sm text-muted-foreground">
            <span className="flex items-center gap-1">
              <Calendar aria-hidden="true" className="size-3.5" />
              {formatDisplayDate(expense.date)}
            </span>
            {expense.vendor && <span>Vendor: {expense.vendor}</span>}
            {expense.payment_method && <span>Payment: {expense.payment_method}</span>}
            {spentOn && <span>Spent on {spentOn}</span>}
          </div>
          {tags.length > 0 && (
            <div className="flex flex-wrap gap-1" aria-label="Tags">
              {tags.map((tag, index) => (
                <Badge key={`${tag}-${index}`} variant="muted">
                  {tag}
                </Badge>
              ))}
            </div>
          )}
        </div>
        <span className="shrink-0 text-lg font-semibold tabular-nums">
          {formatCurrency(expense.amount, currency)}
        </span>
        <Allowed right="manage">
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button
                variant="ghost"
                size="icon"
                aria-label={`Actions for ${expense.description}`}
                className="print:hidden"
              >
                <MoreVertical />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end">
              <DropdownMenuItem onSelect={onEdit}>
                <Pencil />
                Edit Expense
              </DropdownMenuItem>
              <DropdownMenuItem variant="destructive" onSelect={onDelete}>
                <Trash2 />
                Delete Expense
              </DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
        </Allowed>
      </CardContent>
    </Card>
  );
}
