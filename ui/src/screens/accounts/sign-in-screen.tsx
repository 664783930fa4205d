import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { Button } from "@/shell/components/button";
import {
  Card,
  CardContent,
  CardDescription,
  CardFooter,
  CardHeader,
  CardTitle,
} from "@/shell/components/card";
import { FormError, FormField } from "@/shell/components/form-field";
import { Input } from "@/shell/components/input";
import { Tabs, TabsList, TabsTrigger } from "@/shell/components/tabs";
import { ThemeToggle } from "@/shell/theme-toggle";
import { useAuthStore } from "@/state/auth-store";

type Mode = "signin" | "register";

function messageOf(error: unknown): string {
  return error instanceof Error ? error.message : typeof error === "string" ? error : "";
}

export function SignInScreen() {
  const navigate = useNavigate();
  const login = useAuthStore((state) => state.login);
  const register = useAuthStore((state) => state.register);
  const isLoading = useAuthStore((state) => state.isLoading);

  const [mode, setMode] = useState<Mode>("signin");
  const [signInEmail, setSignInEmail] = useState("");
  const [signInPassword, setSignInPassword] = useState("");
  const [fullName, setFullName] = useState("");
  const [registerEmail, setRegisterEmail] = useState("");
  const [registerPassword, setRegisterPassword] = useState("");
  const [confirmation, setConfirmation] = useState("");
  const [error, setError] = useState("");

  const switchMode = (next: Mode) => {
    setMode(next);
    setError("");
  };

  const onSignIn = async (event: FormEvent) => {
    event.preventDefault();
    setError("");
    if (!signInEmail || !signInPassword) {
      setError("Please fill in all fields");
      return;
    }
    try {
      await login(signInEmail, signInPassword);
      navigate("/dashboard");
    } catch (failure) {
      setError(messageOf(failure) || "Login failed");
    }
  };

  const onRegister = async (event: FormEvent) => {
    event.preventDefault();
    setError("");
    if (!registerEmail || !fullName || !registerPassword || !confirmation) {
      setError("Please fill in all fields");
      return;
    }
    if (registerPassword !== confirmation) {
      setError("Passwords do not match");
      return;
    }
    if (registerPassword.length < 6) {
      setError("Password must be at least 6 characters");
      return;
    }
    try {
      await register(registerEmail, registerPassword, fullName);
      navigate("/dashboard");
    } catch (failure) {
      setError(messageOf(failure) || "Registration failed");
    }
  };

  const signingIn = mode === "signin";

  return (
    <div className="relative flex min-h-full items-center justify-center bg-muted p-4 dark:bg-background">
      <div className="absolute top-4 right-4">
        <ThemeToggle />
      </div>
      <Card className="w-full max-w-md">
        <CardHeader className="items-center gap-3 text-center">
          <img src="/ploverly.svg" alt="" className="size-12" />
          <CardTitle className="text-2xl">Ploverly Farm Management</CardTitle>
          <CardDescription>
            {signingIn ? "Sign in to your local account" : "Create a new local account"}
          </CardDescription>
          <Tabs
            value={mode}
            onValueChange={(value) => switchMode(value as Mode)}
            className="w-full"
          >
            <TabsList className="w-full">
              <TabsTrigger value="signin">Sign In</TabsTrigger>
              <TabsTrigger value="register">Create Account</TabsTrigger>
            </TabsList>
          </Tabs>
        </CardHeader>

        {signingIn ? (
          <form onSubmit={onSignIn} className="flex flex-col gap-6" aria-label="Sign In">
            <CardContent className="grid gap-4">
              <FormField label="Email">
                <Input
                  type="email"
                  required
                  placeholder="Enter your email"
                  autoComplete="email"
                  value={signInEmail}
                  onChange={(event) => setSignInEmail(event.target.value)}
                  disabled={isLoading}
                />
              </FormField>
              <FormField label="Password">
                <Input
                  type="password"
                  required
                  placeholder="Enter your password"
                  autoComplete="current-password"
                  value={signInPassword}
                  onChange={(event) => setSignInPassword(event.target.value)}
                  disabled={isLoading}
                />
              </FormField>
              <FormError>{error}</FormError>
            </CardContent>
            <CardFooter className="flex-col gap-4">
              <Button type="submit" className="w-full" disabled={isLoading}>
                {isLoading ? "Signing in…" : "Sign In"}
              </Button>
              <p className="text-sm text-muted-foreground">
                No account yet?{" "}
                <Button
                  variant="link"
                  className="h-auto p-0"
                  onClick={() => switchMode("register")}
                >
                  Create one
                </Button>
              </p>
            </CardFooter>
          </form>
        ) : (
          <form onSubmit={onRegister} className="flex flex-col gap-6" aria-label="Create Account">
            <CardContent className="grid gap-4">
              <FormField label="Full Name">
                <Input
                  required
                  placeholder="e.g. Ama Mensah"
                  autoComplete="name"
                  value={fullName}
                  onChange={(event) => setFullName(event.target.value)}
                  disabled={isLoading}
                />
              </FormField>
              <FormField label="Email">
                <Input
                  type="email"
                  required
                  placeholder="Enter your email"
                  autoComplete="email"
                  value={registerEmail}
                  onChange={(event) => setRegisterEmail(event.target.value)}
                  disabled={isLoading}
                />
              </FormField>
              <FormField label="Password">
                <Input
                  type="password"
                  required
                  placeholder="At least 6 characters"
                  autoComplete="new-password"
                  value={registerPassword}
                  onChange={(event) => setRegisterPassword(event.target.value)}
                  disabled={isLoading}
                />
              </FormField>
              <FormField label="Confirm Password">
                <Input
                  type="password"
                  required
                  placeholder="Re-enter your password"
                  autoComplete="new-password"
                  value={confirmation}
                  onChange={(event) => setConfirmation(event.target.value)}
                  disabled={isLoading}
                />
              </FormField>
              <FormError>{error}</FormError>
            </CardContent>
            <CardFooter className="flex-col gap-4">
              <Button type="submit" className="w-full" disabled={isLoading}>
                {isLoading ? "Creating account…" : "Create Account"}
              </Button>
              <p className="text-sm text-muted-foreground">
                Already have an account?{" "}
                <Button variant="link" className="h-auto p-0" onClick={() => switchMode("signin")}>
                  Sign in
                </Button>
              </p>
            </CardFooter>
          </form>
        )}
      </Card>
    </div>
  );
}
