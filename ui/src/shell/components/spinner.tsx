import { Loader2 } from "lucide-react";
import { cn } from "@/lib/cn";

export function Spinner({ className }: { className?: string }) {
  return <Loader2 aria-hidden="true" className={cn("size-4 animate-spin", className)} />;
}

/** The centred spinner with a short text that every screen shows while it loads. */
export function LoadingView({ text, className }: { text: string; className?: string }) {
  return (
    <div
      role="status"
      className={cn("flex h-full min-h-40 flex-col items-center justify-center gap-3", className)}
    >
      <Spinner className="size-8 text-primary" />
      <p className="text-sm text-muted-foreground">{text}</p>
    </div>
  );
}
