import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { hasHostAccess, installHostBridge } from "@/lib/ipc";
import { GetInScreen } from "@/shell/get-in-screen";
import { Root } from "@/shell/root";

installHostBridge();

const container = document.getElementById("root");
if (container) {
  const root = createRoot(container);
  // Without access every call would fail, so a sign-in form would only mislead.
  void hasHostAccess().then((access) =>
    root.render(<StrictMode>{access ? <Root /> : <GetInScreen />}</StrictMode>),
  );
}
