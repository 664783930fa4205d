// Desktop notifications through the page's Notification object, which the host bridge replaces
// so that every call reaches the host's notification service.
import { invoke } from "./ipc";

function notificationApi(): typeof Notification | undefined {
  return typeof window !== "undefined" ? window.Notification : undefined;
}

/** The page's own answer when it is decided, otherwise the host's. */
export async function isPermissionGranted(): Promise<boolean> {
  const api = notificationApi();
  if (api && api.permission !== "default") return api.permission === "granted";
  return (await invoke<boolean>("plugin:notification|is_permission_granted")) === true;
}

export async function requestPermission(): Promise<boolean> {
  const api = notificationApi();
  if (!api) return false;
  return (await api.requestPermission()) === "granted";
}

export function sendNotification(title: string, body: string): void {
  const api = notificationApi();
  if (api) new api(title, { body });
}
