// Debian's headless Chromium (found on PATH) as a phone: a 390x844 touch viewport at a pixel
// ratio, in a profile folder of the caller's, and the page's buttons found by name. Shared by
// the browser tests and the browser figures.
import fs from "node:fs";
import path from "node:path";
import { chromium } from "playwright-core";

export const viewport = { width: 390, height: 844 };

export function chromiumPath() {
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const file = path.join(dir, name);
      if (fs.existsSync(file)) return file;
    }
  }
  throw new Error("no chromium on PATH (scripts/web installs Debian's)");
}

// The browser with its first page; the profile keeps the page's IndexedDB across reloads.
export async function launchPhone(profile, ratio) {
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync"];
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: chromiumPath(), headless: true, args, viewport, deviceScaleFactor: ratio,
    isMobile: true, hasTouch: true });
  const page = context.pages()[0] || (await context.newPage());
  return { context, page };
}

// The centre of an active, tappable element, in CSS pixels; null while there is none.
export async function centreOf(page, name) {
  return page.evaluate((name) => {
    if (!window.hoopsPage || window.hoopsPage.firstFrame === null) return null;
    const text = Module.ccall("hoops_element_rect", "string", ["string"], [name]);
    if (!text) return null;
    const [x, y, w, h, screenHeight] = text.split(" ").map(Number);
    const scale = Module.canvas.clientHeight / screenHeight;
    // The game's pixels run from the bottom-left; the page's from the top-left.
    return { x: (x + w / 2) * scale, y: (screenHeight - y - h / 2) * scale };
  }, name);
}
