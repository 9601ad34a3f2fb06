// The browser build in headless Chromium (Debian's, found on PATH), at a phone's 390x844
// touch viewport at pixel ratio 3, against a hoops-server on a free loopback port serving the
// page from build/web. Run by tests/web/run (which scripts/web and CI call).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { centreOf as centreIn, launchPhone, viewport } from "./phone.mjs";

const root = path.resolve(path.dirname(new URL(import.meta.url).pathname), "../..");
const site = process.env.HOOPS_WEB_SITE || path.join(root, "build/web");
const serverProgram = process.env.HOOPS_SERVER || path.join(root, "build/release/server/hoops-server");
const gameProgram = process.env.HOOPS_GAME || path.join(root, "build/release/hoops");
const ratio = 3;

let work, server, base, context, page;
// What the game logged as an error or a warning (a shader that does not link, a sound that
// does not decode): a run in the browser has none.
const pageProblems = [];
function assertQuiet() {
  assert.deepEqual(pageProblems.splice(0), []);
}
// The sound question's screenshots, kept for a look (tests/web/run says where).
const shotDir = process.env.HOOPS_WEB_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), "hoops-shots-"));
const shots = { browser: path.join(shotDir, "browser.png"), desktop: path.join(shotDir, "desktop.png") };

// The server on a free port: it prints the address it listens on.
function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(serverProgram, ["--listen", "127.0.0.1:0", "--db",
      "sqlite:" + path.join(work, "scores.sqlite"), "--submit-rate", "0", "--site", site,
      // No interstitial over the screens the test taps through.
      "--no-fill", "google", "--no-fill", "facebook"],
      { stdio: ["ignore", "pipe", "pipe"] });
    let out = "", err = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = /listening on (http:\/\/[0-9.]+:\d+)/.exec(out);
      if (m) resolve({ child, base: m[1] });
    });
    child.stderr.on("data", (d) => { err += d; });
    child.on("exit", (code) => reject(new Error("hoops-server ended (" + code + "): " + err)));
  });
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), "hoops-web-"));
  ({ child: server, base } = await startServer());
  // A profile of its own: the preferences' IndexedDB lives in it across reloads.
  ({ context, page } = await launchPhone(path.join(work, "profile"), ratio));
  page.on("pageerror", (e) => console.error("page error:", e.message));
  page.on("console", (m) => { if (/^hoops: (error|warning)/.test(m.text())) pageProblems.push(m.text()); });
});

after(async () => {
  await context?.close();
  server?.kill();
  fs.rmSync(work, { recursive: true, force: true });
});

// The trace the page's game writes (?trace), as events.
async function trace() {
  const text = await page.evaluate(() => {
    try { return FS.readFile("/trace.jsonl", { encoding: "utf8" }); } catch (e) { return ""; }
  });
  return text.split("\n").filter((l) => l).map((l) => JSON.parse(l));
}

async function until(what, check, seconds = 60) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const found = await check();
    if (found) return found;
    if (Date.now() > end) {
      await page.screenshot({ path: path.join(os.tmpdir(), "hoops-web-failure.png") });
      const last = (await trace()).slice(-12).map((e) => JSON.stringify(e)).join("\n");
      throw new Error("waited " + seconds + " s for " + what + "; the trace ends:\n" + last);
    }
    await page.waitForTimeout(100);
  }
}

// The centre of an active, tappable element, in CSS pixels; null while there is none.
const centreOf = (name) => centreIn(page, name);

// Fingers as a phone's screen reports them (one session: it keeps the touches that are down).
let cdp;
async function touch(type, points) {
  cdp ??= await context.newCDPSession(page);
  await cdp.send("Input.dispatchTouchEvent", {
    type, touchPoints: points.map((p, id) => ({ x: p.x, y: p.y, id })) });
}

async function tap(name) {
  const at = await until("the button " + name, () => centreOf(name));
  await touch("touchStart", [at]);
  await page.waitForTimeout(60);
  await touch("touchEnd", []);
  await page.waitForTimeout(150);
}

// A throw: a finger from a quarter of the height up to the middle, as a player flicks it;
// `aside` (CSS pixels) turns it away from the hoop.
async function swipe(aside = 0) {
  const x = viewport.width / 2, from = viewport.height * 0.75, to = viewport.height * 0.5;
  await touch("touchStart", [{ x, y: from }]);
  for (let i = 1; i <= 4; i++) {
    await page.waitForTimeout(20);
    await touch("touchMove", [{ x: x + (aside * i) / 4, y: from + ((to - from) * i) / 4 }]);
  }
  await touch("touchEnd", []);
}

const named = (events, kind) => events.filter((e) => e.event === kind);

test("a Classic game from the launch to the leaderboard, by touch", async () => {
  await page.goto(base + "/?trace");
  // The sound question; sound starts with the first touch (the browser's rule).
  await until("the sound question", () => centreOf("tarn_dialog_yes"));
  await page.waitForTimeout(1500);
  await page.screenshot({ path: shots.browser });
  await tap("tarn_dialog_yes");
  assert.equal(await page.evaluate(() => Module.SDL2?.audioContext?.state), "running");
  await tap("PlayButton");
  await tap("TimeButton");
  await tap("Time30Button");
  await tap("ClassicButton");
  await until("the game", async () => named(await trace(), "scene").some((e) => e.name === "MainGame"));
  await page.waitForTimeout(1500);
  // Three throws into the basket, then throws aside until the balls run out.
  const scores = async () =>
    named(await trace(), "sound").filter((e) => e.source === "OneShotPlayer" && e.clip === 0).length;
  for (let i = 0; i < 3; i++) {
    await swipe();
    await page.waitForTimeout(1800);
  }
  await until("three baskets", async () => (await scores()) === 3, 10);
  await until("the game-over dialog", async () => {
    if (await centreOf("GameOverSubmitButton")) return true;
    await swipe(150);
    await page.waitForTimeout(1800);
    return false;
  }, 90);
  const scored = await scores();
  await tap("GameOverSubmitButton");
  await tap("PlayerNameField");
  await page.keyboard.type("Web Player");
  await tap("CountrySelectButton");
  await page.waitForTimeout(500);
  await page.keyboard.type("chile");
  await tap("CountryRow0");
  await tap("submit_score");
  await until("the verdict", async () => named(await trace(), "alert").length > 0);
  await tap("AlertButton");
  // Back to the menu through the pause dialog, and the leaderboard from the selection panel.
  await page.keyboard.press("Escape");
  await tap("MenuButton");
  await tap("SelectionLeaderboardButton");
  await until("the board with the game's score", async () =>
    named(await trace(), "text").some((e) => /Web_Player|Web Player/.test(String(e.text))));
  // The server took the game's own score, ten a basket.
  const board = await (await fetch(base + "/score/TopTenScore.aspx?mode=1&ecount=10&order=desc" +
                                   "&Gamecode=BasketBall_classic")).text();
  assert.match(board, new RegExp("Web_Player.*" + scored * 10), board);
  assertQuiet();
});

// The preferences' file as the page has it, read with the sqlite3 program.
async function storedPrefs() {
  const bytes = await page.evaluate(() => {
    const dir = FS.readdir("/prefs").filter((n) => !n.startsWith("."));
    const file = dir.find((n) => !n.endsWith("-journal"));
    return file ? Array.from(FS.readFile("/prefs/" + file)) : null;
  });
  assert.ok(bytes, "no preferences' file in the page's storage");
  const file = path.join(work, "prefs.sqlite");
  fs.writeFileSync(file, Buffer.from(bytes));
  const rows = execFileSync("sqlite3", ["-separator", "=", file, "SELECT key, value FROM prefs"]);
  return Object.fromEntries(String(rows).trim().split("\n").map((l) => l.split("=")));
}

test("the preferences survive a reload", async () => {
  const before = await storedPrefs();
  assert.equal(before.time, "30", "the game time chosen on the selection panel");
  // A reload starts the program afresh, with an empty memory file system: what is there came
  // back from IndexedDB.
  await page.reload();
  await until("the game after the reload", () => centreOf("tarn_dialog_yes"));
  const after = await storedPrefs();
  assert.equal(after.time, "30");
  for (const [key, value] of Object.entries(before)) assert.equal(after[key], value, key);
  assertQuiet();
});


// The mean difference of two pictures of the same size, scaled down to a tenth each way, over
// the red, green and blue of every pixel (0 to 255); decoded and compared by the browser.
async function meanDifference(a, b) {
  const probe = await context.newPage();
  try {
    const url = (file) => "data:image/png;base64," + fs.readFileSync(file).toString("base64");
    return await probe.evaluate(async ([a, b]) => {
      const load = (src) => new Promise((ok, fail) => {
        const img = new Image();
        img.onload = () => ok(img);
        img.onerror = fail;
        img.src = src;
      });
      const [ia, ib] = await Promise.all([load(a), load(b)]);
      if (ia.width !== ib.width || ia.height !== ib.height)
        return { error: `sizes ${ia.width}x${ia.height} and ${ib.width}x${ib.height}` };
      const w = Math.round(ia.width / 10), h = Math.round(ia.height / 10);
      const pixels = (img) => {
        const c = document.createElement("canvas");
        c.width = w;
        c.height = h;
        const g = c.getContext("2d");
        g.drawImage(img, 0, 0, w, h);
        return g.getImageData(0, 0, w, h).data;
      };
      const pa = pixels(ia), pb = pixels(ib);
      let sum = 0;
      for (let i = 0; i < pa.length; i += 4)
        for (let k = 0; k < 3; k++) sum += Math.abs(pa[i + k] - pb[i + k]);
      return { mean: sum / (w * h * 3) };
    }, [url(a), url(b)]);
  } finally {
    await probe.close();
  }
}

test("the browser draws the sound question as the desktop does at the same size", async () => {
  // The desktop game at the phone's pixels, against the same server, its first launch too.
  const settings = path.join(work, "desktop.toml");
  fs.writeFileSync(settings, ["score_server", "content_server", "ads_config_server", "ad_network_server"]
    .map((k) => `${k} = "${base}"`).join("\n") + "\n");
  const size = `${viewport.width * ratio}x${viewport.height * ratio}`;
  execFileSync("xvfb-run", ["-a", "-s", "-screen 0 1280x2600x24", gameProgram, "--screen", size,
    "--until", "3", "--screenshot", shots.desktop, "--data-dir", path.join(work, "desktop-data"),
    "--settings", settings], { stdio: "inherit", timeout: 120000 });
  const compared = await meanDifference(shots.browser, shots.desktop);
  assert.equal(compared.error, undefined, compared.error);
  console.log(`sound question, browser against desktop: mean difference ${compared.mean.toFixed(2)} of 255`);
  assert.ok(compared.mean < 12, `the pictures differ by ${compared.mean.toFixed(2)} on average`);
});
