// The steps a signed-in account passes before its screens: saving a recovery code it is shown
// once, and replacing a password set before today's rules.
import { Copy, KeyRound } from "lucide-react";
import type { ReactNode } from "react";
import { toast } from "sonner";
import { Button } from "@/shell/components/button";
import {
  Card,
  CardContent,
  CardDescription,
  CardFooter,
  CardHeader,
  CardTitle,
} from "@/shell/components/card";
import { ThemeToggle } from "@/shell/theme-toggle";
import { SecurityPanel } from "@/screens/settings/security-panel";
import { useAuthStore } from "@/state/auth-store";

function StepFrame({ children }: { children: ReactNode }) {
  return (
    <main className="relative flex min-h-full items-center justify-center bg-muted p-4 dark:bg-background">
      <div className="absolute top-4 right-4">
        <ThemeToggle />
      </div>
      <Card className="w-full max-w-md">{children}</Card>
    </main>
  );
}

export function RecoveryCodeStep({ code }: { code: string }) {
  const dismiss = useAuthStore((state) => state.dismissRecoveryCode);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(code);
      toast.success("Recovery code copied");
    } catch {
      toast.error("Could not copy; please write the code down");
    }
  };
  return (
    <StepFrame>
      <CardHeader className="items-center gap-3 text-center">
        <KeyRound aria-hidden="true" className="size-10 text-primary" />
        <CardTitle className="text-2xl">Your recovery code</CardTitle>
        <CardDescription>
          If you forget your password, this code lets you set a new one from the sign-in screen
          (“Forgot password?”). Write it down and keep it somewhere safe: it is shown only now.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col items-center gap-3">
        <output
          aria-label="Recovery code"
          className="rounded-md border bg-muted px-4 py-3 font-mono text-xl tracking-wider select-all"
        >
          {code}
        </output>
        <Button variant="outline" size="sm" onClick={copy}>
          <Copy aria-hidden="true" />
          Copy
        </Button>
      </CardContent>
      <CardFooter>
        <Button className="w-full" onClick={dismiss} autoFocus>
          I have saved my recovery code
        </Button>
      </CardFooter>
    </StepFrame>
  );
}

export function ChangePasswordStep({ userId }: { userId: string }) {
  const passwordChanged = useAuthStore((state) => state.passwordChanged);
  const logout = useAuthStore((state) => state.logout);
  return (
    <StepFrame>
      <CardHeader className="gap-2">
        <CardTitle className="text-2xl">Change your password</CardTitle>
        <CardDescription>
          Your password is shorter or more common than this application now allows. Please choose a
          new one to continue.
        </CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-4">
        <SecurityPanel userId={userId} onChanged={passwordChanged} />
        <Button variant="link" className="h-auto self-start p-0" onClick={() => void logout()}>
          Sign out
        </Button>
      </CardContent>
    </StepFrame>
  );
}
