// The working mode the header toggles: AI (one person with the assistant) or
// Human (the team).
export type Mode = "ai" | "human";
