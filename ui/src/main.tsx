import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppLayout } from "./app/AppLayout";
import "./styles.css";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <AppLayout />
  </StrictMode>,
);
