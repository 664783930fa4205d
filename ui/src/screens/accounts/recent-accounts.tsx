import { UserRound } from "lucide-react";
import { useState } from "react";
import { readRecentAccounts } from "@/lib/recent-accounts";
import { Button } from "@/shell/components/button";

/** The last accounts of this computer by name; choosing one fills its e-mail. */
export function RecentAccounts({ onChoose }: { onChoose: (email: string) => void }) {
  const [accounts] = useState(readRecentAccounts);
  if (accounts.length === 0) return null;
  return (
    <section aria-label="Recent accounts" className="flex flex-col gap-2">
      <p className="text-sm text-muted-foreground">Sign in again as</p>
      <div className="flex flex-wrap gap-2">
        {accounts.map((account) => (
          <Button
            key={account.email}
            type="button"
            variant="outline"
            size="sm"
            title={account.email}
            onClick={() => onChoose(account.email)}
          >
            <UserRound aria-hidden="true" />
            {account.fullName || account.email}
          </Button>
        ))}
      </div>
    </section>
  );
}
