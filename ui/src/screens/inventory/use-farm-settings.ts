import { useEffect, useState } from "react";
import { db, type FarmSettings } from "@/lib/db";

/** The farm's settings, null until read; a failed read only logs, leaving the defaults. */
export function useFarmSettings(farmId: string | undefined): FarmSettings | null {
  const [settings, setSettings] = useState<FarmSettings | null>(null);
  useEffect(() => {
    setSettings(null);
    if (!farmId) return;
    let current = true;
    db.getOrCreateFarmSettings(farmId)
      .then((loaded) => {
        if (current) setSettings(loaded);
      })
      .catch((error: unknown) => console.error("Error loading farm settings:", error));
    return () => {
      current = false;
    };
  }, [farmId]);
  return settings;
}

/** The code amounts are shown in: the farm's currency, "GHS" while none is known. */
export function currencyOf(settings: FarmSettings | null): string {
  return settings?.currency || "GHS";
}
