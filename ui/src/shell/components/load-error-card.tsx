import { TriangleAlert } from "lucide-react";
import { failureText } from "@/lib/errors";
import { Button } from "./button";
import { Card, CardContent } from "./card";
import { EmptyState } from "./empty-state";

/** What a list shows when its read failed: the reason and a way to read again, never "No … yet". */
export function LoadErrorCard({
  title,
  error,
  onRetry,
}: {
  title: string;
  /** What was thrown, or its message. */
  error: unknown;
  onRetry: () => void;
}) {
  return (
    <Card role="alert">
      <CardContent>
        <EmptyState
          icon={TriangleAlert}
          title={title}
          text={typeof error === "string" && error ? error : failureText(error)}
          action={
            <Button variant="outline" onClick={onRetry}>
              Try again
            </Button>
          }
        />
      </CardContent>
    </Card>
  );
}
