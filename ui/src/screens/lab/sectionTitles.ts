// The title a readiness issue's section is shown under.
const TITLES: Record<string, string> = {
  cover: "1 · Cover & Colourways",
  style: "2 · Style Overview",
  flats: "3 · Flats & Callouts",
  pom: "4 · Points of Measure",
  bom: "5 · Bill of Materials",
  construction: "6 · Construction",
  artwork: "7 · Artwork, Care & Packaging",
  qc: "8 · Quality & Compliance",
  general: "General",
  // The readiness check names some sections by their own keys: each goes
  // under the editor where it is mended.
  colourways: "1 · Cover & Colourways",
  callouts: "3 · Flats & Callouts",
  poms: "4 · Points of Measure",
  details: "7 · Artwork, Care & Packaging",
  schedule: "Approvals, Schedule & Versions",
};

// Any other section shows its own key.
export function sectionTitle(section: unknown): string {
  const key = section === undefined || section === null ? "" : String(section);
  return Object.prototype.hasOwnProperty.call(TITLES, key) ? TITLES[key] : key;
}
