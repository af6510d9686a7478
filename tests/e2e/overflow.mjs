// A script body run in the page that lists what does not fit the window:
// the page scrolling sideways, text clipped by a box that hides its overflow,
// and any element that reaches outside the card (or the content column) it
// sits in without a scrolling box between them. Each finding names the
// element by its tag, its classes and the start of its text.
export const OVERFLOW_SCRIPT = `
  const faults = [];
  const name = (el) => {
    const classes = typeof el.className === "string" && el.className ? "." + el.className.trim().split(/\\s+/).join(".") : "";
    const words = (el.innerText || el.value || "").trim().replace(/\\s+/g, " ").slice(0, 40);
    return el.tagName.toLowerCase() + classes + (words ? ' "' + words + '"' : "");
  };
  const shown = (el) => {
    const style = getComputedStyle(el);
    if (style.display === "none" || style.visibility === "hidden") return false;
    const box = el.getBoundingClientRect();
    return box.width > 0 && box.height > 0;
  };
  const scrolls = (el) => ["auto", "scroll"].includes(getComputedStyle(el).overflowX);
  // The card (or column, header, sidebar) that must hold what starts at \`from\`;
  // none when a scrolling box on the way may hold it instead.
  const containerOf = (from) => {
    const container = from.closest(".card, .main-column, header, .sidebar");
    for (let box = from; box && container; box = box.parentElement) {
      if (scrolls(box)) return null;
      if (box === container) break;
    }
    return container;
  };
  if (document.documentElement.scrollWidth > window.innerWidth + 1) {
    faults.push("the page scrolls sideways (" + document.documentElement.scrollWidth + " px wide)");
  }
  for (const el of document.querySelectorAll("body *")) {
    if (!shown(el) || el.closest("svg")) continue;
    const style = getComputedStyle(el);
    // Clipped text: a box that hides what it cannot hold, without an ellipsis
    // that says so. Form fields scroll their own text and are left alone.
    const field = ["INPUT", "TEXTAREA", "SELECT", "OPTION"].includes(el.tagName);
    if (!field && ["hidden", "clip"].includes(style.overflowX) && style.textOverflow !== "ellipsis" &&
        el.scrollWidth > el.clientWidth + 1 && (el.innerText || "").trim() !== "") {
      faults.push(name(el) + " is clipped (" + el.scrollWidth + " px of text in " + el.clientWidth + ")");
    }
    // Outside its container: the nearest card, else the content column.
    const container = el.parentElement && containerOf(el.parentElement);
    if (!container) continue;
    const box = el.getBoundingClientRect();
    const outer = container.getBoundingClientRect();
    if (box.right > outer.right + 1 || box.left < outer.left - 1) {
      faults.push(name(el) + " reaches outside " + name(container).split(" ")[0] + " (" + Math.round(box.left) + "–" + Math.round(box.right) + " px in " + Math.round(outer.left) + "–" + Math.round(outer.right) + ")");
    }
  }
  // Text that spills out of its box: each run of text measured where it is
  // drawn, against its container, unless a scrolling box holds it.
  const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    const owner = node.parentElement;
    if (!owner || !node.textContent.trim() || !shown(owner) || owner.closest("svg, option, select")) continue;
    const container = containerOf(owner);
    if (!container) continue;
    const range = document.createRange();
    range.selectNodeContents(node);
    const box = range.getBoundingClientRect();
    const outer = container.getBoundingClientRect();
    if (box.width > 0 && (box.right > outer.right + 1 || box.left < outer.left - 1)) {
      faults.push('text "' + node.textContent.trim().slice(0, 40) + '" in ' + name(owner).split(" ")[0] + " runs outside " + name(container).split(" ")[0]);
    }
  }
  // The header's title stays on one line.
  const title = document.querySelector(".header-title");
  if (title && title.textContent.trim()) {
    const range = document.createRange();
    range.selectNodeContents(title);
    const lines = new Set([...range.getClientRects()].map((rect) => Math.round(rect.top)));
    if (lines.size > 1) faults.push('the header title "' + title.textContent.trim() + '" wraps onto ' + lines.size + " lines");
  }
  return [...new Set(faults)].slice(0, 60);
`;
