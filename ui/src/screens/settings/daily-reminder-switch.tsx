// The daily alert reminder's switch: the account's own choice, stored as soon as it is flipped.
import { useEffect, useRef, useState } from "react";
import { toast } from "sonner";
import { db } from "@/lib/db";
import { messageOf } from "@/lib/errors";
import { SwitchRow } from "@/shell/components/settings-controls";

export function DailyReminderSwitch() {
  const [on, setOn] = useState(true);
  // A flip made before the stored choice arrives wins over it.
  const flipped = useRef(false);
  useEffect(() => {
    let live = true;
    db.getAlertSettings()
      .then((settings) => live && !flipped.current && setOn(settings.dailyReminder))
      .catch((error: unknown) => console.error("Error loading alert settings:", error));
    return () => {
      live = false;
    };
  }, []);

  const change = (checked: boolean) => {
    flipped.current = true;
    setOn(checked);
    db.saveAlertSettings(checked)
      .then((settings) => {
        setOn(settings.dailyReminder);
        toast.success(
          settings.dailyReminder
            ? "Daily alert reminder turned on"
            : "Daily alert reminder turned off",
        );
      })
      .catch((error: unknown) => {
        console.error("Error saving alert settings:", error);
        setOn(!checked);
        toast.error("Failed to save the reminder setting", { description: messageOf(error) });
      });
  };

  return (
    <SwitchRow
      label="Daily Alert Reminder"
      explanation="One desktop notification a day about new alerts on the selected farm (saved at once)"
      checked={on}
      onChange={change}
    />
  );
}
