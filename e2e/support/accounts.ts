// Account steps taken through the call channel, as the page takes them.
import type { HostCall } from "./host.ts";

/**
 * Signs an account in the way the sign-in screen does: its password checked, then its session
 * started (which ends any other). The host starts a session for no account by id alone.
 */
export async function signInThroughChannel(call: HostCall, email: string, password: string) {
  if (!(await call<boolean>("plugin:data|verifyUserCredentials", { email, password }))) {
    throw new Error(`wrong password for ${email}`);
  }
  const row = await call<{ id: string }>("plugin:data|getUserByEmail", { email });
  await call("plugin:data|setUserSessionToken", { userId: row.id });
  return row.id;
}
