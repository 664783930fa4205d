import {
  lazy,
  Suspense,
  useEffect,
  useLayoutEffect,
  useRef,
  useState,
  type FormEvent,
} from "react";
import { Navigate } from "react-router";
import { db } from "@/lib/db";
import { messageOf } from "@/lib/errors";
import { newPasswordError } from "@/lib/new-password";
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
import { adoptSignInShell } from "@/shell/shell-handoff";
import { useAuthStore } from "@/state/auth-store";
import { RecentAccounts } from "./recent-accounts";

// Its menu code arrives just after the form: typing does not wait for it.
const ThemeToggle = lazy(async () => ({
  default: (await import("@/shell/theme-toggle")).ThemeToggle,
}));

type Mode = "signin" | "register" | "recover";

const passwordFieldId = "sign-in-password";

// The host's answer after repeated failures for one e-mail: "… Wait N seconds and try again."
const WAIT_PATTERN = /Wait (\d+) seconds? and try again/;

/** The seconds the host asks to wait before the next try, or 0 when the text asks none. */
export function waitSecondsOf(message: string): number {
  const match = WAIT_PATTERN.exec(message);
  return match ? Number(match[1]) : 0;
}

/** The screen's text for a wait with `seconds` left. */
export function waitMessage(seconds: number): string {
  return `Too many failed attempts. Wait ${seconds} second${seconds === 1 ? "" : "s"} and try again.`;
}

// Each form keeps its own values, so switching tabs does not carry an email across.
const EMPTY_VALUES = {
  signInEmail: "",
  signInPassword: "",
  fullName: "",
  registerEmail: "",
  registerPassword: "",
  confirmation: "",
  recoverEmail: "",
  recoveryCode: "",
  recoverPassword: "",
  recoverConfirmation: "",
};

type FieldName = keyof typeof EMPTY_VALUES;

interface Field {
  name: FieldName;
  label: string;
  type?: "email" | "password" | "text";
  placeholder: string;
  autoComplete: string;
}

const EMAIL = {
  label: "Email",
  type: "email",
  placeholder: "Enter your email",
  autoComplete: "email",
} as const;

const FORMS: Record<
  Mode,
  {
    description: string;
    fields: Field[];
    submit: string;
    busy: string;
    prompt: string;
    switchTo: Mode;
    switchLabel: string;
  }
> = {
  signin: {
    description: "Sign in to your local account",
    fields: [
      { name: "signInEmail", ...EMAIL },
      {
        name: "signInPassword",
        label: "Password",
        type: "password",
        placeholder: "Enter your password",
        autoComplete: "current-password",
      },
    ],
    submit: "Sign In",
    busy: "Signing in…",
    prompt: "No account yet?",
    switchTo: "register",
    switchLabel: "Create one",
  },
  register: {
    description: "Create a new local account",
    fields: [
      {
        name: "fullName",
        label: "Full Name",
        placeholder: "e.g. Ama Mensah",
        autoComplete: "name",
      },
      { name: "registerEmail", ...EMAIL },
      {
        name: "registerPassword",
        label: "Password",
        type: "password",
        placeholder: "At least 8 characters",
        autoComplete: "new-password",
      },
      {
        name: "confirmation",
        label: "Confirm Password",
        type: "password",
        placeholder: "Re-enter your password",
        autoComplete: "new-password",
      },
    ],
    submit: "Create Account",
    busy: "Creating account…",
    prompt: "Already have an account?",
    switchTo: "signin",
    switchLabel: "Sign in",
  },
  recover: {
    description: "Set a new password with your recovery code",
    fields: [
      { name: "recoverEmail", ...EMAIL },
      {
        name: "recoveryCode",
        label: "Recovery Code",
        type: "text",
        placeholder: "XXXX-XXXX-XXXX-XXXX",
        autoComplete: "one-time-code",
      },
      {
        name: "recoverPassword",
        label: "New Password",
        type: "password",
        placeholder: "At least 8 characters",
        autoComplete: "new-password",
      },
      {
        name: "recoverConfirmation",
        label: "Confirm New Password",
        type: "password",
        placeholder: "Re-enter your new password",
        autoComplete: "new-password",
      },
    ],
    submit: "Set New Password",
    busy: "Setting password…",
    prompt: "Remembered it?",
    switchTo: "signin",
    switchLabel: "Back to sign in",
  },
};

export function SignInScreen() {
  const user = useAuthStore((state) => state.user);
  const login = useAuthStore((state) => state.login);
  const register = useAuthStore((state) => state.register);
  const isLoading = useAuthStore((state) => state.isLoading);

  const [mode, setMode] = useState<Mode>("signin");
  const [values, setValues] = useState(EMPTY_VALUES);
  const [error, setError] = useState("");
  const [notice, setNotice] = useState("");
  const [recovering, setRecovering] = useState(false);
  // Seconds left of the wait the host asked for after repeated failures; counts down on screen.
  const [waitLeft, setWaitLeft] = useState(0);
  const signedOutNotice = useAuthStore((state) => state.signedOutNotice);
  const { signInEmail, signInPassword, fullName, registerEmail, registerPassword, confirmation } =
    values;
  const busy = isLoading || recovering;
  const waiting = waitLeft > 0;

  useEffect(() => {
    if (waitLeft <= 0) return;
    const timer = window.setTimeout(() => {
      const next = waitLeft - 1;
      setWaitLeft(next);
      setError((current) =>
        waitSecondsOf(current) > 0 ? (next > 0 ? waitMessage(next) : "") : current,
      );
    }, 1000);
    return () => window.clearTimeout(timer);
  }, [waitLeft]);

  // A failure's text; a wait the host asked for counts down and holds the button meanwhile.
  const showFailure = (text: string) => {
    setError(text);
    setWaitLeft(waitSecondsOf(text));
  };
  const formRef = useRef<HTMLFormElement>(null);

  // Before the first paint: what was typed into the page's static form carries over, and the
  // field that had the focus keeps it.
  useLayoutEffect(() => {
    const typed = adoptSignInShell();
    if (!typed) return;
    if (typed.email || typed.password) {
      setValues((current) => ({
        ...current,
        signInEmail: typed.email,
        signInPassword: typed.password,
      }));
    }
    if (typed.focused) {
      formRef.current?.querySelector<HTMLInputElement>(`input[type="${typed.focused}"]`)?.focus();
    }
  }, []);

  const switchMode = (next: Mode) => {
    setMode(next);
    setError("");
    setNotice("");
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
    } catch (failure) {
      showFailure(messageOf(failure) || "Login failed");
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
    const tooWeak = newPasswordError(registerPassword);
    if (tooWeak) {
      setError(tooWeak);
      return;
    }
    try {
      await register(registerEmail, registerPassword, fullName);
    } catch (failure) {
      setError(messageOf(failure) || "Registration failed");
    }
  };

  const onRecover = async (event: FormEvent) => {
    event.preventDefault();
    setError("");
    const { recoverEmail, recoveryCode, recoverPassword, recoverConfirmation } = values;
    if (!recoverEmail || !recoveryCode || !recoverPassword || !recoverConfirmation) {
      setError("Please fill in all fields");
      return;
    }
    if (recoverPassword !== recoverConfirmation) {
      setError("Passwords do not match");
      return;
    }
    const tooWeak = newPasswordError(recoverPassword);
    if (tooWeak) {
      setError(tooWeak);
      return;
    }
    setRecovering(true);
    try {
      await db.resetPasswordWithRecoveryCode(recoverEmail, recoveryCode, recoverPassword);
      // The code is spent and the typed secrets go; the email waits in the sign-in form.
      setValues((current) => ({
        ...current,
        signInEmail: recoverEmail,
        signInPassword: "",
        recoveryCode: "",
        recoverPassword: "",
        recoverConfirmation: "",
      }));
      setMode("signin");
      setNotice(
        "Your new password is set. Sign in with it; you will then be shown a new recovery code.",
      );
    } catch (failure) {
      showFailure(messageOf(failure) || "Could not set the new password");
    } finally {
      setRecovering(false);
    }
  };

  // Signed in here, or a session the start found after the form was already shown.
  if (user) return <Navigate to="/dashboard" replace />;

  const form = FORMS[mode];
  const onSubmit = mode === "signin" ? onSignIn : mode === "register" ? onRegister : onRecover;

  return (
    <div className="relative flex min-h-full items-center justify-center bg-muted p-4 dark:bg-background">
      <div className="absolute top-4 right-4">
        <Suspense fallback={<div className="size-8" />}>
          <ThemeToggle />
        </Suspense>
      </div>
      <Card className="w-full max-w-md">
        <CardHeader className="items-center gap-3 text-center">
          <img src="/ploverly.svg" alt="" className="size-12" />
          <CardTitle className="text-2xl">Ploverly Farm Management</CardTitle>
          <CardDescription>{form.description}</CardDescription>
          <Tabs
            value={mode === "recover" ? "signin" : mode}
            onValueChange={(value) => switchMode(value as Mode)}
            className="w-full"
          >
            <TabsList className="w-full">
              <TabsTrigger value="signin">Sign In</TabsTrigger>
              <TabsTrigger value="register">Create Account</TabsTrigger>
            </TabsList>
          </Tabs>
        </CardHeader>

        <form
          ref={formRef}
          onSubmit={onSubmit}
          className="flex flex-col gap-6"
          aria-label={form.submit}
        >
          <CardContent className="grid gap-4">
            {mode === "signin" && (
              <RecentAccounts
                onChoose={(email) => {
                  setValues((current) => ({ ...current, signInEmail: email, signInPassword: "" }));
                  window.setTimeout(() => document.getElementById(passwordFieldId)?.focus());
                }}
              />
            )}
            {form.fields.map((field) => (
              <FormField key={field.name} label={field.label}>
                <Input
                  id={field.name === "signInPassword" ? passwordFieldId : undefined}
                  type={field.type}
                  required
                  placeholder={field.placeholder}
                  autoComplete={field.autoComplete}
                  value={values[field.name]}
                  onChange={(event) =>
                    setValues((current) => ({ ...current, [field.name]: event.target.value }))
                  }
                  disabled={busy}
                />
              </FormField>
            ))}
            {mode === "signin" && (
              <Button
                variant="link"
                className="h-auto justify-self-start p-0"
                onClick={() => switchMode("recover")}
              >
                Forgot password?
              </Button>
            )}
            {(notice || (mode === "signin" && signedOutNotice)) && (
              <p role="status" className="text-sm text-muted-foreground">
                {notice || signedOutNotice}
              </p>
            )}
            <FormError>{error}</FormError>
          </CardContent>
          <CardFooter className="flex-col gap-4">
            <Button type="submit" className="w-full" disabled={busy || waiting}>
              {busy ? form.busy : form.submit}
            </Button>
            <p className="text-sm text-muted-foreground">
              {form.prompt}{" "}
              <Button
                variant="link"
                className="h-auto p-0"
                onClick={() => switchMode(form.switchTo)}
              >
                {form.switchLabel}
              </Button>
            </p>
          </CardFooter>
        </form>
      </Card>
    </div>
  );
}
