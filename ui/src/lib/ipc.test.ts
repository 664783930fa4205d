import { afterEach, describe, expect, it, vi } from "vitest";
import {
  createHostNotificationClass,
  handleExternalLinkClick,
  hasHostAccess,
  invoke,
  OTHER_ACCOUNT_ERROR,
  onOtherAccountSignedIn,
  resetHostAccess,
  setCallAccount,
} from "./ipc";
import { installFakeHost, removeFakeHost } from "@/test/fake-host";

afterEach(() => {
  setCallAccount(null);
  onOtherAccountSignedIn(undefined);
  vi.unstubAllGlobals();
  removeFakeHost();
  resetHostAccess();
});

function stubFetch(status: number, body: unknown) {
  const fetch = vi.fn(async () => new Response(JSON.stringify(body), { status }));
  vi.stubGlobal("fetch", fetch);
  return fetch;
}

describe("browser transport", () => {
  type Call = [string, RequestInit];
  const tokenOf = (init: RequestInit) =>
    (init.headers as Record<string, string> | undefined)?.["X-Ploverly-Token"];

  it("trades the launch token for a session secret kept in origin storage and sent with calls", async () => {
    history.replaceState(null, "", "/dashboard#token=s3cr%2Bt");
    const fetch = vi.fn(async (url: string) =>
      url === "/ipc/session"
        ? new Response(JSON.stringify({ active: true, session: "sess-1" }))
        : new Response(JSON.stringify({ result: [1, 2] })),
    );
    vi.stubGlobal("fetch", fetch);

    await expect(invoke("plugin:data|getTasksByFarm", { farmId: "f" })).resolves.toEqual([1, 2]);
    expect(location.hash).toBe("");
    expect(location.pathname).toBe("/dashboard");
    const calls = fetch.mock.calls as unknown as Call[];
    expect(calls.map(([url, init]) => [url, init.method, tokenOf(init)])).toEqual([
      ["/ipc/session", "POST", "s3cr+t"],
      ["/ipc", "POST", "sess-1"],
    ]);
    expect(calls[1][1].credentials).toBeUndefined();
    expect(JSON.parse(calls[1][1].body as string)).toEqual({
      cmd: "plugin:data|getTasksByFarm",
      args: { farmId: "f" },
      account: null,
    });
    expect(localStorage.getItem("ploverly-session")).toBe("sess-1");
  });

  it.each([
    ["a spent token and an earlier tab's session", "#token=old", "sess", true, true],
    ["an earlier tab's session", "", "sess", true, true],
    ["a stale session", "", "old", false, false],
    ["nothing stored", "", null, false, false],
  ] as const)("with %s has access: %s", async (_, hash, stored, active, expected) => {
    history.replaceState(null, "", `/farms${hash}`);
    if (stored !== null) localStorage.setItem("ploverly-session", stored);
    const fetch = vi.fn(async (_url: string, init: RequestInit) =>
      init.method === "POST"
        ? new Response(JSON.stringify({ error: "forbidden" }), { status: 403 })
        : new Response(JSON.stringify({ active })),
    );
    vi.stubGlobal("fetch", fetch);
    await expect(hasHostAccess()).resolves.toBe(expected);
    const calls = fetch.mock.calls as unknown as Call[];
    expect(calls.map(([, init]) => [init.method, tokenOf(init)])).toEqual([
      ...(hash ? [["POST", "old"]] : []),
      ...(stored !== null ? [["GET", stored]] : []),
    ]);
    expect(localStorage.getItem("ploverly-session")).toBe(expected ? stored : null);
  });

  it("rejects with exactly the host's error text", async () => {
    stubFetch(400, { error: "Invalid email or password" });
    const failure = await invoke("plugin:data|x").catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(Error);
    expect((failure as Error).message).toBe("Invalid email or password");

    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response("<html>", { status: 403 })),
    );
    await expect(invoke("plugin:data|x")).rejects.toThrow("IPC request failed with HTTP 403");
  });

  it("uses the desktop channel when the host injected one and wraps its text errors", async () => {
    installFakeHost({ ping: () => "pong" });
    await expect(invoke("plugin:data|ping")).resolves.toBe("pong");
    await expect(invoke("plugin:data|missing")).rejects.toThrow(
      "unknown command plugin:data|missing",
    );
  });
});

describe("the account a call names", () => {
  it("sends the signed-in account beside cmd and args on both channels", async () => {
    const fetch = stubFetch(200, { result: null });
    setCallAccount("user-7");
    await invoke("plugin:data|getTasksByFarm", { farmId: "f" });
    const [, init] = fetch.mock.calls.at(-1) as unknown as [string, RequestInit];
    expect(JSON.parse(init.body as string).account).toBe("user-7");

    installFakeHost({ ping: () => "pong" });
    await invoke("plugin:data|ping");
    expect(window.__ploverlyIpc?.invoke).toHaveBeenLastCalledWith("plugin:data|ping", {}, "user-7");
  });

  it("goes back to the sign-in when the host says another account signed in", async () => {
    const signedOut = vi.fn();
    onOtherAccountSignedIn(signedOut);
    setCallAccount("worker-1");
    installFakeHost({
      getFarmSummary: () => {
        throw OTHER_ACCOUNT_ERROR;
      },
      other: () => {
        throw "Farm not found";
      },
    });
    await expect(invoke("plugin:data|other")).rejects.toThrow("Farm not found");
    expect(signedOut).not.toHaveBeenCalled();
    await expect(invoke("plugin:data|getFarmSummary")).rejects.toThrow(OTHER_ACCOUNT_ERROR);
    expect(signedOut).toHaveBeenCalledTimes(1);
  });
});

describe("external links", () => {
  function click(href: string, init: MouseEventInit & { target?: string } = {}) {
    const anchor = document.createElement("a");
    anchor.href = href;
    if (init.target) anchor.target = init.target;
    const inner = document.createElement("span");
    anchor.append(inner);
    document.body.append(anchor);
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, ...init });
    inner.dispatchEvent(event);
    handleExternalLinkClick(event);
    anchor.remove();
    return event.defaultPrevented;
  }

  it.each([
    ["https://example.com/", { target: "_blank" }, true],
    ["http://example.com/", { ctrlKey: true }, true],
    ["mailto:ama@example.com", { shiftKey: true }, true],
    ["tel:+233200000000", { target: "_blank" }, true],
    ["https://example.com/", {}, false],
    ["https://example.com/", { target: "_blank", metaKey: true }, false],
    ["https://example.com/", { target: "_blank", altKey: true }, false],
    ["https://example.com/", { target: "_blank", button: 1 }, false],
    ["javascript:alert(1)", { target: "_blank" }, false],
    ["file:///etc/passwd", { ctrlKey: true }, false],
  ] as const)("%s with %o is handed to the opener: %s", (href, init, expected) => {
    const host = installFakeHost({ "plugin:opener|open_url": () => null });
    expect(click(href, init)).toBe(expected);
    expect(host.calls.map((call) => call.cmd)).toEqual(expected ? ["plugin:opener|open_url"] : []);
    if (expected) expect(host.calls[0].args).toEqual({ url: new URL(href).href });
  });
});

describe("host notifications", () => {
  it("sends notify with the title among the options and stores the permission answer", async () => {
    const answers = ["prompt", "granted"];
    const host = installFakeHost({
      "plugin:notification|notify": () => null,
      "plugin:notification|request_permission": () => answers.shift(),
    });
    const HostNotification = createHostNotificationClass("denied");
    expect(HostNotification.permission).toBe("denied");
    expect(await HostNotification.requestPermission()).toBe("default");
    expect(await HostNotification.requestPermission()).toBe("granted");
    new HostNotification("Title", { body: "Body" });
    expect(host.calls.at(-1)).toEqual({
      cmd: "plugin:notification|notify",
      args: { options: { title: "Title", body: "Body" } },
    });
  });
});
