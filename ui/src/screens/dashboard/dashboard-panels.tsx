// The dashboard's cards below the header.
import {
  AlertTriangle,
  Calendar,
  ClipboardList,
  Banknote,
  Package,
  SquareCheckBig,
  TrendingUp,
  Users,
  type LucideIcon,
} from "lucide-react";
import type { ReactNode } from "react";
import { Link } from "react-router";
import type { AlertSummary, FarmSummary, TaskRow } from "@/lib/db";
import { formatCurrency } from "@/lib/format";
import { pluralise } from "@/lib/plural";
import { Button } from "@/shell/components/button";
import { alertKey, alertText, kindInfo, severityClass } from "@/shell/alerts/alert-groups";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { FigureValue } from "@/shell/components/stat-card";
import { areaTile, capitalizeFirst, priorityClass } from "./dashboard-logic";

export function FigureCards({ summary }: { summary: FarmSummary }) {
  const cards: [string, LucideIcon, ReactNode, string, string][] = [
    ["Workers", Users, summary.workers, "Active workers", "/workers"],
    ["Pending Tasks", SquareCheckBig, summary.pendingTasks, "Tasks to complete", "/tasks"],
    ["Inventory Items", Package, summary.inventoryItems, "Items in stock", "/inventory"],
    [
      "Monthly Expenses",
      Banknote,
      formatCurrency(summary.monthlyExpenses, summary.currency),
      "This month",
      "/expenses",
    ],
  ];
  return (
    <div className="grid grid-cols-1 gap-4 @md:grid-cols-2 @4xl:grid-cols-4">
      {cards.map(([title, Icon, value, caption, to]) => (
        <Link
          key={title}
          to={to}
          className="rounded-xl focus-visible:ring-2 focus-visible:ring-ring focus-visible:outline-none"
        >
          <Card className="h-full gap-2 py-4 transition-colors hover:bg-accent/50">
            <CardContent className="flex flex-col gap-1 px-4">
              <div className="flex items-center justify-between gap-2">
                <span className="text-sm font-medium">{title}</span>
                <Icon className="size-4 text-muted-foreground" aria-hidden="true" />
              </div>
              <FigureValue value={value} slot="figure-value" />
              <p className="text-xs text-muted-foreground">{caption}</p>
            </CardContent>
          </Card>
        </Link>
      ))}
    </div>
  );
}

function LinkButton({ to, children }: { to: string; children: ReactNode }) {
  return (
    <Button variant="outline" asChild>
      <Link to={to}>{children}</Link>
    </Button>
  );
}

function TaskLine({ task }: { task: TaskRow }) {
  return (
    <li className="flex items-center justify-between gap-3 rounded-lg border p-3">
      <div className="min-w-0">
        <p className="font-medium break-words">{task.title}</p>
        <p className="text-sm text-muted-foreground">
          Due: {task.due_date || "No due date"} • Priority:{" "}
          <span className={priorityClass(task.priority)}>{capitalizeFirst(task.priority)}</span>
        </p>
      </div>
      <Button variant="outline" size="sm" asChild>
        <Link to="/tasks" aria-label={`View ${task.title}`}>
          View
        </Link>
      </Button>
    </li>
  );
}

export function RecentTasks({ tasks, mayAdd }: { tasks: TaskRow[]; mayAdd: boolean }) {
  return (
    <Card role="region" aria-label="Recent Tasks" className="@4xl:col-span-2">
      <CardHeader>
        <CardTitle>Recent Tasks</CardTitle>
        <CardDescription>Your latest farm tasks and activities</CardDescription>
      </CardHeader>
      <CardContent>
        {tasks.length > 0 ? (
          <ul className="flex flex-col gap-3">
            {tasks.map((task) => (
              <TaskLine key={task.id} task={task} />
            ))}
          </ul>
        ) : (
          <div className="flex flex-col items-center gap-3 py-8 text-center">
            <ClipboardList className="size-12 text-muted-foreground/60" aria-hidden="true" />
            <p className="text-muted-foreground">No tasks found</p>
            {mayAdd && <LinkButton to="/tasks">Create First Task</LinkButton>}
          </div>
        )}
      </CardContent>
    </Card>
  );
}

export function QuickActions({ mayAdd }: { mayAdd: boolean }) {
  const actions: [string, string, LucideIcon | null][] = mayAdd
    ? [
        ["Add Worker", "/workers", null],
        ["Create Task", "/tasks", null],
        ["Add Inventory", "/inventory", null],
        ["Record Expense", "/expenses", null],
      ]
    : [
        ["View My Tasks", "/tasks", null],
        ["View Inventory", "/inventory", null],
        ["View Schedule", "/tasks", Calendar],
      ];
  return (
    <Card role="region" aria-label="Quick Actions">
      <CardHeader>
        <CardTitle>Quick Actions</CardTitle>
        <CardDescription>Common farm management tasks</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        {actions.map(([label, to, Icon]) => (
          <Button key={label} variant="outline" className="justify-start" asChild>
            <Link to={to}>
              {Icon && <Icon aria-hidden="true" />}
              {label}
            </Link>
          </Button>
        ))}
      </CardContent>
    </Card>
  );
}

function OverviewTile({ label, value, note }: { label: string; value: ReactNode; note?: string }) {
  return (
    <div role="group" aria-label={label} className="flex flex-col gap-1 rounded-lg border p-3">
      <span className="text-sm text-muted-foreground">{label}</span>
      <span className="text-xl font-bold tabular-nums">{value}</span>
      {note && <span className="text-xs text-muted-foreground">{note}</span>}
    </div>
  );
}

export function FarmOverview({ summary }: { summary: FarmSummary }) {
  const area = areaTile(summary.activeArea);
  return (
    <Card role="region" aria-label="Farm Overview" className="@2xl:col-span-2">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <TrendingUp className="size-4" aria-hidden="true" />
          Farm Overview
        </CardTitle>
        <CardDescription>Key metrics and performance indicators</CardDescription>
      </CardHeader>
      <CardContent className="grid grid-cols-2 gap-3">
        <OverviewTile label="Total Area" value={area.value} note={area.note ?? undefined} />
        <OverviewTile label="Active Crops" value={summary.activeCrops} />
        <OverviewTile label="Livestock Count" value={summary.livestock} />
        <OverviewTile label="Equipment Items" value={summary.equipment} />
      </CardContent>
    </Card>
  );
}

function AlertGroupBlock({ group }: { group: AlertSummary["byKind"][number] }) {
  const info = kindInfo(group.kind, group.first[0]?.route);
  const more = group.count - group.first.length;
  return (
    <li className="flex flex-col gap-1" role="group" aria-label={info.label}>
      <div className="flex items-center justify-between gap-2">
        <Link
          to={info.route}
          className="text-sm font-medium underline-offset-4 hover:underline focus-visible:underline focus-visible:outline-none"
        >
          {info.label}
        </Link>
        <span
          className="rounded-full bg-muted px-2 text-xs font-semibold tabular-nums"
          aria-label={`${group.count} ${info.label.toLowerCase()}`}
        >
          {group.count}
        </span>
      </div>
      <ul className="flex flex-col gap-0.5">
        {group.first.map((alert) => (
          <li key={alertKey(alert)}>
            <Link
              to={alert.route}
              className={`block text-sm break-words underline-offset-4 hover:underline focus-visible:underline focus-visible:outline-none ${severityClass(alert.severity)}`}
            >
              {alertText(alert)}
            </Link>
          </li>
        ))}
      </ul>
      {more > 0 && (
        <Link
          to={info.route}
          className="text-xs text-muted-foreground underline-offset-4 hover:underline"
        >
          And {more} more
        </Link>
      )}
    </li>
  );
}

export function Alerts({ pendingTasks, summary }: { pendingTasks: number; summary: AlertSummary }) {
  return (
    <Card role="region" aria-label="Alerts & Notifications" className="@2xl:col-span-2">
      <CardHeader>
        <CardTitle className="flex items-center gap-2">
          <AlertTriangle className="size-4" aria-hidden="true" />
          Alerts &amp; Notifications
        </CardTitle>
        <CardDescription>Important updates and reminders</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-3">
        {pendingTasks > 0 && (
          <p className="flex items-start gap-2 rounded-lg border border-yellow-200 bg-yellow-50 p-3 text-sm text-yellow-800 dark:border-yellow-900/60 dark:bg-yellow-950/30 dark:text-yellow-300">
            <AlertTriangle className="mt-0.5 size-4 shrink-0" aria-hidden="true" />
            You have {pluralise(pendingTasks, "pending task")} remaining.
          </p>
        )}
        {summary.byKind.length > 0 && (
          <ul className="grid gap-4 @4xl:grid-cols-2" aria-label="Alerts by kind">
            {summary.byKind.map((group) => (
              <AlertGroupBlock key={group.kind} group={group} />
            ))}
          </ul>
        )}
        {pendingTasks === 0 && summary.total === 0 && (
          <p className="flex items-center gap-2 text-sm text-muted-foreground">
            <AlertTriangle className="size-4 shrink-0" aria-hidden="true" />
            No alerts at this time
          </p>
        )}
      </CardContent>
    </Card>
  );
}
