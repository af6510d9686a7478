// The core answers each module by its key only; the cards name them.
export const MODULE_NAMES: Readonly<Record<string, string>> = {
  marketing: "Marketing",
  "social-media": "Social Media",
  "orders-sales": "Orders & Sales",
  production: "Production",
  "vendor-programme": "Vendor Programme",
  "team-hiring": "Team & Hiring",
  "rnd-lab": "R&D Lab",
};

export function moduleName(key: string): string {
  return MODULE_NAMES[key] ?? key;
}
