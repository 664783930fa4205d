import { useState, type FormEvent } from "react";
import { useNavigate } from "react-router";
import { messageOf } from "@/lib/errors";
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
import { RecentAccounts } from "./recent-accounts";

type Mode = "signin" | "register";

const passwordFieldId = "sign-in-password";

// Each form keeps its own values, so switching tabs does not carry an email across.
const EMPTY_VALUES = {
  signInEmail: "",
  signInPassword: "",
  fullName: "",
  registerEmail: "",
  registerPassword: "",
  confirmation: "",
};

type FieldName = keyof typeof EMPTY_VALUES;

interface Field {
  name: FieldName;
  label: string;
  type?: "email" | "password";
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
        placeholder: "At least 6 characters",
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
};

export function SignInScreen() {
  const navigate = useNavigate();
  const login = useAuthStore((state) => state.login);
  const register = useAuthStore((state) => state.register);
  const isLoading = useAuthStore((state) => state.isLoading);

  const [mode, setMode] = useState<Mode>("signin");
  const [values, setValues] = useState(EMPTY_VALUES);
  const [error, setError] = useState("");
  const { signInEmail, signInPassword, fullName, registerEmail, registerPassword, confirmation } =
    values;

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

  const form = FORMS[mode];

  return (
    <div className="relative flex min-h-full items-center justify-center bg-muted p-4 dark:bg-background">
      <div className="absolute top-4 right-4">
        <ThemeToggle />
      </div>
      <Card className="w-full max-w-md">
        <CardHeader className="items-center gap-3 text-center">
          <img src="/ploverly.svg" alt="" className="size-12" />
          <CardTitle className="text-2xl">Ploverly Farm Management</CardTitle>
          <CardDescription>{form.description}</CardDescription>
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

        <form
          onSubmit={mode === "signin" ? onSignIn : onRegister}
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
                  disabled={isLoading}
                />
              </FormField>
            ))}
            <FormError>{error}</FormError>
          </CardContent>
          <CardFooter className="flex-col gap-4">
            <Button type="submit" className="w-full" disabled={isLoading}>
              {isLoading ? form.busy : form.submit}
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
