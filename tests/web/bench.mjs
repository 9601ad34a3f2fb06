// Figures of the browser build (README): page load to first frame on loopback, and frames per
// second in a Classic game, in Debian's headless Chromium (its software renderer) at 390x844.
//   node tests/web/bench.mjs URL [RATIO]     URL: a hoops-server --site build/web
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { centreOf, launchPhone } from "./phone.mjs";

const [url, ratioText = "3"] = process.argv.slice(2);
if (!url) throw new Error("usage: node tests/web/bench.mjs URL [RATIO]");
const profile = fs.mkdtempSync(path.join(os.tmpdir(), "hoops-bench-"));
const { context, page } = await launchPhone(profile, Number(ratioText));
const cdp = await context.newCDPSession(page);

async function waitFor(check) {
  for (let i = 0; i < 600; i++) {
    const v = await check();
    if (v) return v;
    await page.waitForTimeout(100);
  }
  throw new Error("timed out");
}
async function tap(name) {
  const at = await waitFor(() => centreOf(page, name));
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ ...at, id: 0 }] });
  await page.waitForTimeout(60);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
  await page.waitForTimeout(300);
}

const loads = [];
for (let i = 0; i < 5; i++) {
  await page.goto(url + "/", { waitUntil: "commit" });
  loads.push(await waitFor(() => page.evaluate(() => window.hoopsPage && window.hoopsPage.firstFrame)));
}
await tap("tarn_dialog_no");
await tap("PlayButton");
await tap("ClassicButton");
await page.waitForTimeout(3000);
const before = await page.evaluate(() => [window.hoopsPage.frames, performance.now()]);
await page.waitForTimeout(10000);
const after = await page.evaluate(() => [window.hoopsPage.frames, performance.now()]);
loads.sort((a, b) => a - b);
console.log(`first frame after ${Math.round(loads[2])} ms (median of 5 loads; ${loads.map(Math.round).join(", ")})`);
console.log(`game at 390x844, pixel ratio ${ratioText}: ${((after[0] - before[0]) * 1000 / (after[1] - before[1])).toFixed(1)} frames/s over 10 s`);
await context.close();
fs.rmSync(profile, { recursive: true, force: true });
