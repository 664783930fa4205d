// The page's half of the call channel to the ploverly host. Desktop windows get a
// `window.__ploverlyIpc` object injected by the host; in browser mode every call is a POST to
// /ipc carrying, in a header, the session secret the launch URL's secret was traded for. The
// session secret is kept in this origin's local storage (the port is part of the origin), so
// reloads and new tabs keep working while no other local server can obtain it. Either way a call resolves to the handler's result or rejects with an
// Error whose message is exactly the host's error text.

export type IpcArgs = Record<string, unknown>;

interface DesktopIpc {
  invoke(cmd: string, args: IpcArgs, account?: string | null): Promise<unknown>;
}

/** The host's refusal of a call made as an account that is no longer the signed-in one. */
export const OTHER_ACCOUNT_ERROR = "Another account signed in on this computer";

// The account this page shows signed in, named with every call so that the host refuses to act
// as anyone else (another sign-in on this computer ends this page's session, not its account).
let callAccount: string | null = null;
let onOtherAccount: (() => void) | undefined;

/** Names the account the page shows signed in (null: nobody) in every call from now on. */
export function setCallAccount(account: string | null): void {
  callAccount = account;
}

/** The account the page names in its calls. */
export function currentCallAccount(): string | null {
  return callAccount;
}

/** What the page does when the host says another account is signed in: return to the sign-in. */
export function onOtherAccountSignedIn(handler: (() => void) | undefined): void {
  onOtherAccount = handler;
}

declare global {
  interface Window {
    __ploverlyIpc?: DesktopIpc;
  }
}

const TOKEN_HEADER = "X-Ploverly-Token";
const SESSION_PATH = "/ipc/session";
const SESSION_KEY = "ploverly-session";

// The storage may be unavailable (disabled, full); the page then keeps the secret in memory.
let sessionSecret: string | undefined;

function storedSession(): string | undefined {
  try {
    return localStorage.getItem(SESSION_KEY) ?? sessionSecret;
  } catch {
    return sessionSecret;
  }
}

function storeSession(secret: string | undefined): void {
  sessionSecret = secret;
  try {
    if (secret === undefined) localStorage.removeItem(SESSION_KEY);
    else localStorage.setItem(SESSION_KEY, secret);
  } catch {
    // kept in memory only
  }
}

function desktopIpc(): DesktopIpc | undefined {
  return typeof window === "undefined" ? undefined : window.__ploverlyIpc;
}

export function isDesktop(): boolean {
  return desktopIpc() !== undefined;
}

function toError(reason: unknown): Error {
  if (reason instanceof Error) return reason;
  if (typeof reason === "string") return new Error(reason);
  return new Error(String(reason));
}

function takeLaunchToken(): string | undefined {
  const match = /^#token=([^&]+)/.exec(window.location.hash);
  if (!match) return undefined;
  // Out of the address bar, so it is not bookmarked, shared or kept in history.
  const { pathname, search } = window.location;
  window.history.replaceState(window.history.state, "", pathname + search);
  return decodeURIComponent(match[1]);
}

async function sessionAnswer(
  method: "GET" | "POST",
  secret: string,
): Promise<{ active?: unknown; session?: unknown } | undefined> {
  try {
    const response = await fetch(SESSION_PATH, { method, headers: { [TOKEN_HEADER]: secret } });
    if (!response.ok) return undefined;
    return (await response.json()) as { active?: unknown; session?: unknown };
  } catch {
    return undefined;
  }
}

async function openBrowserSession(): Promise<boolean> {
  const token = takeLaunchToken();
  if (token !== undefined) {
    const traded = await sessionAnswer("POST", token);
    if (traded?.active === true && typeof traded.session === "string") {
      storeSession(traded.session);
      return true;
    }
  }
  // The launch secret works once; afterwards this origin's stored session stands in for it.
  const stored = storedSession();
  if (stored === undefined) return false;
  if ((await sessionAnswer("GET", stored))?.active === true) return true;
  storeSession(undefined);
  return false;
}

let session: Promise<boolean> | undefined;

/**
 * Whether this page may call the host: always in the desktop window; in the browser once the
 * launch URL's secret (`http://127.0.0.1:8000/#token=…`) was traded for the session secret, now
 * or by an earlier tab of this origin. Asked once per page.
 */
export function hasHostAccess(): Promise<boolean> {
  if (isDesktop()) return Promise.resolve(true);
  session ??= openBrowserSession();
  return session;
}

/** For tests: forget what the page learned about its session. */
export function resetHostAccess(): void {
  session = undefined;
  storeSession(undefined);
}

async function invokeOverHttp(
  cmd: string,
  args: IpcArgs,
  account: string | null,
): Promise<unknown> {
  await hasHostAccess();
  const headers: Record<string, string> = { "Content-Type": "application/json" };
  const secret = storedSession();
  if (secret !== undefined) headers[TOKEN_HEADER] = secret;
  const response = await fetch("/ipc", {
    method: "POST",
    headers,
    body: JSON.stringify({ cmd, args, account }),
  });
  let body: { result?: unknown; error?: unknown } | undefined;
  try {
    body = (await response.json()) as { result?: unknown; error?: unknown };
  } catch {
    body = undefined;
  }
  if (!response.ok || body === undefined || "error" in body) {
    const text =
      body && typeof body.error === "string"
        ? body.error
        : `IPC request failed with HTTP ${response.status}`;
    throw new Error(text);
  }
  return body.result ?? null;
}

/** Calls a host operation ("plugin:data|getCurrentUser", "plugin:sql|select", ...). */
export async function invoke<T = unknown>(cmd: string, args: IpcArgs = {}): Promise<T> {
  const desktop = desktopIpc();
  const account = callAccount;
  try {
    const result = desktop
      ? await desktop.invoke(cmd, args, account)
      : await invokeOverHttp(cmd, args, account);
    return result as T;
  } catch (reason) {
    const error = toError(reason);
    // Only while the page still shows the account the refused call named.
    if (error.message === OTHER_ACCOUNT_ERROR && account !== null && account === callAccount) {
      onOtherAccount?.();
    }
    throw error;
  }
}

const EXTERNAL_SCHEMES = new Set(["http:", "https:", "mailto:", "tel:"]);

/**
 * Links meant for a new window (target _blank, or Ctrl/Shift held) would otherwise open inside
 * the application window; hand them to the system's default handler instead.
 */
export function handleExternalLinkClick(event: MouseEvent): void {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const target = event.target;
  if (!(target instanceof Element)) return;
  const anchor = target.closest("a[href]");
  if (!(anchor instanceof HTMLAnchorElement)) return;
  if (!(anchor.target === "_blank" || event.ctrlKey || event.shiftKey)) return;
  let url: URL;
  try {
    url = new URL(anchor.href, window.location.href);
  } catch {
    return;
  }
  if (!EXTERNAL_SCHEMES.has(url.protocol)) return;
  event.preventDefault();
  invoke("plugin:opener|open_url", { url: url.href }).catch((error: unknown) => {
    console.error("Failed to open link:", error);
  });
}

function permissionFromAnswer(answer: unknown): NotificationPermission {
  if (answer === "granted" || answer === "denied") return answer;
  return "default";
}

/** Builds the stand-in for `window.Notification` that routes everything through the host. */
export function createHostNotificationClass(initial: NotificationPermission) {
  return class HostNotification extends EventTarget {
    static permission: NotificationPermission = initial;

    static async requestPermission(
      callback?: (permission: NotificationPermission) => void,
    ): Promise<NotificationPermission> {
      const answer = await invoke<unknown>("plugin:notification|request_permission");
      HostNotification.permission = permissionFromAnswer(answer);
      callback?.(HostNotification.permission);
      return HostNotification.permission;
    }

    static readonly maxActions = 0;

    readonly title: string;
    readonly body: string;
    readonly icon: string;
    readonly tag: string;
    readonly data: unknown;
    onclick: ((this: Notification, ev: Event) => unknown) | null = null;
    onclose: ((this: Notification, ev: Event) => unknown) | null = null;
    onerror: ((this: Notification, ev: Event) => unknown) | null = null;
    onshow: ((this: Notification, ev: Event) => unknown) | null = null;

    constructor(title: string, options: NotificationOptions = {}) {
      super();
      this.title = title;
      this.body = options.body ?? "";
      this.icon = options.icon ?? "";
      this.tag = options.tag ?? "";
      this.data = options.data ?? null;
      invoke("plugin:notification|notify", { options: { ...options, title } }).catch(
        (error: unknown) => {
          console.error("Failed to show notification:", error);
        },
      );
    }

    close(): void {}
  };
}

let installed = false;

/**
 * Start-up wiring of the page: keeps the launch secret, routes outward links to the system
 * opener and notifications to the host. Safe to call more than once.
 */
export function installHostBridge(): void {
  if (installed) return;
  installed = true;
  void hasHostAccess();
  window.addEventListener("click", handleExternalLinkClick);

  // The desktop host grants notifications on request, so the page starts from "denied" without
  // asking and requests once; in browser mode the host is asked what it already allows.
  const HostNotification = createHostNotificationClass(isDesktop() ? "denied" : "default");
  Object.defineProperty(window, "Notification", {
    value: HostNotification,
    configurable: true,
    writable: true,
  });
  if (!isDesktop()) {
    invoke<unknown>("plugin:notification|is_permission_granted")
      .then((granted) => {
        if (typeof granted === "boolean")
          HostNotification.permission = granted ? "granted" : "denied";
      })
      .catch(() => {});
  }
}
