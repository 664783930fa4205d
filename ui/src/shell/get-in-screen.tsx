import { useLayoutEffect } from "react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/shell/components/card";
import { dismissSignInShell } from "@/shell/shell-handoff";
import { ThemeProvider } from "@/shell/theme";

/** Shown in the browser when the page has no session: it says where the way in is. */
export function GetInScreen() {
  useLayoutEffect(dismissSignInShell, []);
  return (
    <ThemeProvider defaultTheme="system" storageKey="acrewise-ui-theme">
      <main className="flex min-h-full items-center justify-center bg-muted p-4 dark:bg-background">
        <Card className="w-full max-w-lg">
          <CardHeader className="items-center gap-3 text-center">
            <img src="/ploverly.svg" alt="" className="size-12" />
            <CardTitle className="text-2xl">Open Ploverly from its launch address</CardTitle>
            <CardDescription>This page cannot reach your farm records yet.</CardDescription>
          </CardHeader>
          <CardContent className="grid gap-3 text-sm">
            <p>
              When <code className="rounded bg-muted px-1 py-0.5 font-mono">ploverly</code> starts,
              it prints an address such as{" "}
              <code className="rounded bg-muted px-1 py-0.5 font-mono break-all">
                http://127.0.0.1:47821/#token=…
              </code>
              . Open that address in this browser; reloads and new tabs then keep working until
              Ploverly stops.
            </p>
            <p className="text-muted-foreground">
              If Ploverly is no longer running, start it again and open the new address it prints.
            </p>
          </CardContent>
        </Card>
      </main>
    </ThemeProvider>
  );
}
