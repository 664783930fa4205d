import type { LucideIcon } from "lucide-react";
import type { ReactNode } from "react";
import { cn } from "@/lib/cn";
import { Card, CardContent } from "./card";

/** A large muted icon, a heading, one line of text and an optional action. */
export function EmptyState({
  icon: Icon,
  title,
  text,
  action,
  className,
}: {
  icon: LucideIcon;
  title: string;
  text?: ReactNode;
  action?: ReactNode;
  className?: string;
}) {
  return (
    <div
      className={cn("flex flex-col items-center justify-center gap-3 py-12 text-center", className)}
    >
      <Icon aria-hidden="true" className="size-12 text-muted-foreground/60" />
      <h3 className="text-lg font-semibold">{title}</h3>
      {text && <p className="max-w-md text-sm text-muted-foreground">{text}</p>}
      {action}
    </div>
  );
}

/** The card a feature screen shows instead of itself when it cannot work on the selection. */
export function NoticeCard({
  icon,
  title,
  text,
  action,
}: {
  icon: LucideIcon;
  title: string;
  text: ReactNode;
  action?: ReactNode;
}) {
  return (
    <Card className="mx-auto mt-8 max-w-lg">
      <CardContent>
        <EmptyState icon={icon} title={title} text={text} action={action} className="py-6" />
      </CardContent>
    </Card>
  );
}
