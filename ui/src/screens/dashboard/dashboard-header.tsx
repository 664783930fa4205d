import { Building2, ChevronDown, Plus } from "lucide-react";
import { useNavigate } from "react-router";
import { Button } from "@/shell/components/button";
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from "@/shell/components/dropdown-menu";
import { PermissionBadge } from "@/shell/components/permission-badge";
import type { Farm } from "@/state/farm-store";
import { mayAdd } from "./dashboard-logic";

const QUICK_ADD: [string, string][] = [
  ["Add Worker", "/workers"],
  ["Create Task", "/tasks"],
  ["Add Inventory Item", "/inventory"],
  ["Add Equipment", "/equipment"],
];

export function DashboardHeader({ farm }: { farm: Farm }) {
  const navigate = useNavigate();
  const permission = farm.permissions.permissionType;
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-start justify-between gap-4">
        <div className="min-w-0">
          <h1 className="text-2xl font-bold tracking-tight">Dashboard</h1>
          <p className="mt-1 flex flex-wrap items-center gap-2 text-muted-foreground">
            <Building2 className="size-4 shrink-0" aria-hidden="true" />
            <span className="min-w-0 break-words">{farm.name}</span>
            {farm.location && (
              <>
                <span aria-hidden="true">•</span>
                <span className="min-w-0 break-words">{farm.location}</span>
              </>
            )}
            <PermissionBadge permission={permission} className="border border-current/30" />
          </p>
        </div>
        {mayAdd(permission) && (
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button>
                <Plus aria-hidden="true" />
                Quick Add
                <ChevronDown aria-hidden="true" />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end" className="w-52">
              <DropdownMenuLabel>Add New</DropdownMenuLabel>
              {QUICK_ADD.map(([label, to]) => (
                <DropdownMenuItem key={label} onSelect={() => void navigate(to)}>
                  {label}
                </DropdownMenuItem>
              ))}
              <DropdownMenuSeparator />
              <DropdownMenuItem onSelect={() => void navigate("/expenses")}>
                Record Expense
              </DropdownMenuItem>
            </DropdownMenuContent>
          </DropdownMenu>
        )}
      </div>
      {farm.description && (
        <p className="break-words whitespace-pre-wrap text-muted-foreground">{farm.description}</p>
      )}
    </div>
  );
}
