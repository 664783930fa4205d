import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { installHostBridge } from "@/lib/ipc";
import { Root } from "@/shell/root";

installHostBridge();

const container = document.getElementById("root");
if (container) {
  createRoot(container).render(
    <StrictMode>
      <Root />
    </StrictMode>,
  );
}
