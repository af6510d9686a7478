// What the AI Studio offers: the garment silhouettes the Varodi Vezi follows,
// the starter fabric swatches and the canvas sizes of the engine's recipe.
// The pictures are drawn for us (sources and their render script in assets/).
import blazer from "../assets/garments/blazer.png";
import dress from "../assets/garments/dress.png";
import hoodie from "../assets/garments/hoodie.png";
import panjabi from "../assets/garments/panjabi.png";
import polo from "../assets/garments/polo.png";
import shirtLong from "../assets/garments/shirt-long.png";
import shirtShort from "../assets/garments/shirt-short.png";
import shorts from "../assets/garments/shorts.png";
import skirt from "../assets/garments/skirt.png";
import trousers from "../assets/garments/trousers.png";
import tshirt from "../assets/garments/tshirt.png";
import swatchBlue from "../assets/swatches/sws-blue.png";
import swatchOlive from "../assets/swatches/sws-olive.png";
import swatchTeal from "../assets/swatches/sws-teal.png";

export interface GarmentTemplate {
  slug: string;
  name: string;
  category: string;
  words: string;
  image: string;
}

export const garmentTemplates: GarmentTemplate[] = [
  {
    slug: "tshirt",
    name: "T-Shirt",
    category: "Tops",
    words: "tee t-shirt round neck crew",
    image: tshirt,
  },
  { slug: "polo", name: "Polo", category: "Tops", words: "polo collar pique", image: polo },
  {
    slug: "shirt-long",
    name: "Shirt · Long Sleeve",
    category: "Tops",
    words: "shirt formal full sleeve",
    image: shirtLong,
  },
  {
    slug: "shirt-short",
    name: "Shirt · Short Sleeve",
    category: "Tops",
    words: "shirt half sleeve summer",
    image: shirtShort,
  },
  {
    slug: "hoodie",
    name: "Hoodie",
    category: "Tops",
    words: "hoodie sweatshirt fleece winter",
    image: hoodie,
  },
  {
    slug: "panjabi",
    name: "Panjabi / Kurta",
    category: "Ethnic",
    words: "panjabi kurta eid punjabi",
    image: panjabi,
  },
  {
    slug: "blazer",
    name: "Blazer / Jacket",
    category: "Outerwear",
    words: "blazer jacket coat suit",
    image: blazer,
  },
  {
    slug: "dress",
    name: "Dress",
    category: "Dresses & Skirts",
    words: "dress gown frock women",
    image: dress,
  },
  {
    slug: "skirt",
    name: "Skirt",
    category: "Dresses & Skirts",
    words: "skirt women",
    image: skirt,
  },
  {
    slug: "trousers",
    name: "Trousers",
    category: "Bottoms",
    words: "trousers pant pants chino",
    image: trousers,
  },
  {
    slug: "shorts",
    name: "Shorts",
    category: "Bottoms",
    words: "shorts short pant summer",
    image: shorts,
  },
];

export function templateOf(slug: unknown): GarmentTemplate | undefined {
  return garmentTemplates.find((template) => template.slug === slug);
}

// The templates that match a search, grouped by category in table order.
export function matchTemplates(
  search: string,
): { category: string; templates: GarmentTemplate[] }[] {
  const text = search.trim().toLowerCase();
  const matches = garmentTemplates.filter(
    (template) =>
      text === "" ||
      template.name.toLowerCase().includes(text) ||
      template.slug.includes(text) ||
      template.category.toLowerCase().includes(text) ||
      template.words.includes(text),
  );
  const groups: { category: string; templates: GarmentTemplate[] }[] = [];
  for (const template of matches) {
    const group = groups.find((entry) => entry.category === template.category);
    if (group) group.templates.push(template);
    else groups.push({ category: template.category, templates: [template] });
  }
  return groups;
}

export interface Swatch {
  id: string;
  name: string;
  fabric: string;
  gsm: number;
  composition: string;
  colour: string;
  hue: number;
  photo: string;
}

export const starterSwatches: Swatch[] = [
  {
    id: "sws-teal",
    name: "Teal Woven",
    fabric: "Woven Cotton",
    gsm: 180,
    composition: "100% Cotton",
    colour: "Teal",
    hue: 174,
    photo: swatchTeal,
  },
  {
    id: "sws-olive",
    name: "Olive Rib Knit",
    fabric: "Rib Knit",
    gsm: 220,
    composition: "95% Cotton · 5% Elastane",
    colour: "Olive",
    hue: 80,
    photo: swatchOlive,
  },
  {
    id: "sws-blue",
    name: "Sky Blue Knit",
    fabric: "Single Jersey Knit",
    gsm: 160,
    composition: "100% Cotton",
    colour: "Sky Blue",
    hue: 202,
    photo: swatchBlue,
  },
];

export const swatchDot = (swatch: Swatch) => `hsl(${swatch.hue}, 38%, 42%)`;

export const canvasSizes = ["512x512", "640x512", "768x512", "768x640", "896x640", "1024x640"];

// The engine's locked recipe.
export const recipe = {
  seed: "27",
  steps: "15",
  guidance: "7.5",
  cnScale: "1",
  canvas: "768x512",
  negative: "checks, labels",
};
