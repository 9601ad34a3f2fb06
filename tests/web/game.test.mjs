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
// The sound question's screenshots, the other modes' (in play and at their game-over dialogs)
// and the scripted game's traces, kept for a look (tests/web/run says where).
const shotDir = process.env.HOOPS_WEB_SHOTS || fs.mkdtempSync(path.join(os.tmpdir(), "hoops-shots-"));
const shots = { browser: path.join(shotDir, "browser.png"), desktop: path.join(shotDir, "desktop.png") };

// The server on a free port: it prints the address it listens on.
function startServer() {
  return new Promise((resolve, reject) => {
    const child = spawn(serverProgram, ["--listen", "127.0.0.1:0", "--db",
      "sqlite:" + path.join(work, "scores.sqlite"), "--submit-rate", "0", "--site", path.join(work, "site"),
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

// A scripted Classic game from the launch at 390x844 pixels: the sound question, the selection
// panel, two throws that score and four aside that end it. The browser's page plays it from
// the site (?input=) and the desktop game headless from the file.
const scripted = { name: "scripted-classic.txt", until: 24, size: `${viewport.width}x${viewport.height}` };
function scriptedGame() {
  const [w, h] = [viewport.width, viewport.height];
  const swipe = (t, dx) => [[0, "began", 0, 0.25], [0.04, "moved", dx / 2, 0.375],
    [0.08, "moved", dx, 0.5], [0.1, "ended", dx, 0.5]]
    .map(([dt, phase, x, y]) => `${(t + dt).toFixed(2)} touch ${phase} ${w / 2 + x} ${Math.round(h * y)}`);
  const lines = ["1.2 click tarn_dialog_yes", "1.5 click PlayButton", "3.5 click ClassicButton"];
  [6, 8.5].forEach((t) => lines.push(...swipe(t, 0)));
  [11, 13.5, 16, 18.5].forEach((t) => lines.push(...swipe(t, 120)));
  return lines.join("\n") + "\n";
}

before(async () => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), "hoops-web-"));
  // The page's folder with the scripted game beside it (the server reads the folder at start).
  fs.cpSync(site, path.join(work, "site"), { recursive: true });
  fs.writeFileSync(path.join(work, "site", scripted.name), scriptedGame());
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
const texts = async (object) =>
  named(await trace(), "text").filter((e) => e.object === object).map((e) => String(e.text));
const baskets = async () =>
  named(await trace(), "sound").filter((e) => e.source === "OneShotPlayer" && e.clip === 0).length;

// A launch of the page to the menu: the sound question answered, the rate-us dialog (every
// second launch) put off.
async function launch() {
  await page.goto(base + "/?trace");
  await tap("tarn_dialog_yes");
  await page.waitForTimeout(1200);
  if (await centreOf("RemindMeLetter")) await tap("RemindMeLetter");
}

// A 30 s game of `mode` from the menu's selection panel, then throws until one scores.
async function startAndScore(mode) {
  await tap("PlayButton");
  await tap("TimeButton");
  await tap("Time30Button");
  await tap(mode);
  await until("the game", async () => named(await trace(), "scene").some((e) => e.name === "MainGame"));
  await page.waitForTimeout(1500);
  await until("a basket", async () => {
    if ((await baskets()) > 0) return true;
    await swipe();
    await page.waitForTimeout(1800);
    return false;
  }, 30);
}

test("a Classic game from the launch to the leaderboard, by touch", async () => {
  await page.goto(base + "/?trace");
  // The sound question; sound starts with the first touch (the browser's rule).
  await until("the sound question", () => centreOf("tarn_dialog_yes"));
  // The server's headers isolate the page from other origins: the browser would let it run
  // threads (shared memory).
  assert.deepEqual(await page.evaluate(() => [self.crossOriginIsolated, typeof SharedArrayBuffer]),
                   [true, "function"]);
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

test("a TimeAttack game by touch: a basket, then the clock runs out", async () => {
  await launch();
  await startAndScore("TimeAttackButton");
  await page.screenshot({ path: path.join(shotDir, "timeattack.png") });
  const scored = await baskets();
  await until("the end of the time", async () => (await texts("MessageText")).includes("Time Over"), 45);
  await until("the game-over dialog", () => centreOf("GameOverSubmitButton"), 15);
  await page.waitForTimeout(800);
  await page.screenshot({ path: path.join(shotDir, "timeattack-over.png") });
  assert.deepEqual(await texts("game_over_title"), ["Time Over"]);
  assert.ok(scored >= 1);
  assert.deepEqual(await texts("local_current_score"), ["Current Score : " + (await baskets()) * 10]);
  assertQuiet();
});

test("a GoalAttack game by touch: a basket, then the stage runs out short of its goal", async () => {
  await launch();
  await startAndScore("GoalAttackButton");
  await page.screenshot({ path: path.join(shotDir, "goalattack.png") });
  // The first stage wants more baskets than one in its time.
  await until("the end of the stage", async () =>
    (await texts("MessageText")).some((t) => t.startsWith("Time Over")), 30);
  await until("the game-over dialog", () => centreOf("GameOverSubmitButton"), 15);
  await page.waitForTimeout(800);
  await page.screenshot({ path: path.join(shotDir, "goalattack-over.png") });
  assert.deepEqual(await texts("game_over_title"), ["Time Over"]);
  assert.deepEqual(await texts("local_current_score"), ["Current Score : " + (await baskets()) * 10]);
  assertQuiet();
});

// What the page handed to the browser: window.open's arguments and the Web Share API's data,
// recorded (a web page's tab opens as well; the mail handler is not started).
async function recordPageCalls() {
  await page.evaluate(() => {
    window.hoopsCalls = [];
    const open = window.open.bind(window);
    window.open = (url, target, features) => {
      window.hoopsCalls.push({ how: "open", url: String(url), target, features });
      return target === "_blank" ? open(url, target, features) : null;
    };
    Object.defineProperty(navigator, "share", { configurable: true, value: (data) => {
      window.hoopsCalls.push({ how: "share", title: data.title, text: data.text });
      return Promise.resolve();
    } });
  });
}
const pageCalls = () => page.evaluate(() => window.hoopsCalls.splice(0));

test("links open in a new tab, mail in the mail handler, sharing by Web Share or the clipboard", async () => {
  // The store's and the social page's addresses answer here: a tab that opens shows them.
  await context.route(/^https:\/\/(store|social)\.example\.com\//, (route) =>
    route.fulfill({ contentType: "text/html", body: "<title>outside</title>" }));
  await launch();
  await recordPageCalls();
  const links = [
    ["MoreAppsButton", "https://store.example.com/apps/developer?id=hoops"],
    ["LikeButton", "https://social.example.com/hoopsgame"],
  ];
  for (const [button, url] of links) {
    const opened = context.waitForEvent("page", { timeout: 15000 });
    await tap(button);
    const tab = await opened;
    await tab.waitForURL(url, { timeout: 15000 });
    await tab.close();
    assert.deepEqual(await pageCalls(), [{ how: "open", url, target: "_blank", features: "noopener" }], button);
  }
  // The trace says what the game asked for; the page's handler got the same.
  const asked = async (kind) => named(await trace(), kind).slice(-1)[0];
  assert.equal((await asked("open_url")).url, links[1][1]);

  await tap("ShareButton");
  await until("the share", async () => (await asked("share"))?.via === "share", 5);
  const share = await asked("share");
  assert.deepEqual(await pageCalls(), [{ how: "share", title: share.title, text: share.subject + "\n" + share.text }]);
  assert.match(share.text, /\S/);
  // Without the Web Share API the text goes to the clipboard, and a message says so.
  await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: base });
  await page.evaluate(() => Object.defineProperty(navigator, "share", { configurable: true, value: undefined }));
  await tap("ShareButton");
  await until("the copy", async () => named(await trace(), "share").length === 2, 5);
  assert.equal((await asked("share")).via, "clipboard");
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), share.subject + "\n" + share.text);
  await until("the message", async () => named(await trace(), "toast").some((e) => /clipboard/.test(e.text)), 5);

  // The about panel's mail and rating.
  await tap("SettingsButton");
  await tap("AboutButton");
  await tap("FeedbackMailButton");
  await until("the mail", async () => (await trace()).some((e) => e.event === "open_url" && e.tab === false), 5);
  const mail = await asked("open_url");
  assert.match(mail.url, /^mailto:support@hoops\.example\.com/);
  assert.deepEqual(await pageCalls(), [{ how: "open", url: mail.url, target: "_self", features: undefined }]);
  const opened = context.waitForEvent("page", { timeout: 15000 });
  await tap("RateButton");
  const tab = await opened;
  const store = "https://store.example.com/apps/details?id=com.hoops.basketball";
  await tab.waitForURL(store, { timeout: 15000 });
  await tab.close();
  assert.deepEqual(await pageCalls(), [{ how: "open", url: store, target: "_blank", features: "noopener" }]);
  assertQuiet();
});

// The gameplay of a trace: the game's scene from its start to the end of play (the banner),
// without the ads, the requests and the closing state, as a replay's comparison takes it.
// After the banner the game-over dialog shows the world's best, which comes from the server
// when its answer arrives: a frame or two later in a page than in a headless run, where a
// download takes no game time.
function gameplay(lines) {
  let playing = false, ended = false;
  return lines.filter((e) => {
    if (e.event === "scene") playing = e.name === "MainGame";
    const take = playing && !ended && !["state", "ad", "http"].includes(e.event);
    ended ||= playing && e.event === "text" && e.object === "MessageText";
    return take;
  }).map((e) => JSON.stringify(e));
}

test("a scripted game's trace in the browser is the desktop's", async () => {
  // A fresh browser at pixel ratio 1 (a profile of its own: a first launch, as the desktop's),
  // where a fixed step a frame runs at the screen's pace.
  const fresh = await launchPhone(path.join(work, "scripted-profile"), 1);
  let browserTrace;
  try {
    const played = fresh.page;
    played.on("console", (m) => { if (/^hoops: (error|warning)/.test(m.text())) pageProblems.push(m.text()); });
    await played.goto(`${base}/?trace&input=${scripted.name}&until=${scripted.until}`);
    await played.waitForFunction(() => window.hoopsPage && window.hoopsPage.ended !== null, null,
                                 { timeout: 240000, polling: 500 });
    assert.equal(await played.evaluate(() => window.hoopsPage.ended), 0);
    browserTrace = await played.evaluate(() => FS.readFile("/trace.jsonl", { encoding: "utf8" }));
  } finally {
    await fresh.context.close();
  }
  const script = path.join(work, scripted.name);
  fs.writeFileSync(script, scriptedGame());
  const settings = path.join(work, "scripted.toml");
  fs.writeFileSync(settings, ["score_server", "content_server", "ads_config_server", "ad_network_server"]
    .map((k) => `${k} = "${base}"`).join("\n") + "\n");
  const desktopTrace = path.join(work, "scripted.jsonl");
  execFileSync(gameProgram, ["--headless", "--screen", scripted.size, "--input", script, "--until",
    String(scripted.until), "--trace", desktopTrace, "--data-dir", path.join(work, "scripted-data"),
    "--settings", settings], { stdio: "inherit", timeout: 120000 });
  // Kept beside the screenshots, for a look.
  fs.writeFileSync(path.join(shotDir, "browser-trace.jsonl"), browserTrace);
  fs.copyFileSync(desktopTrace, path.join(shotDir, "desktop-trace.jsonl"));
  const parse = (text) => text.split("\n").filter((l) => l).map((l) => JSON.parse(l));
  const inBrowser = parse(browserTrace), onDesktop = parse(fs.readFileSync(desktopTrace, "utf8"));
  const a = gameplay(inBrowser), b = gameplay(onDesktop);
  const differing = (x, y) => {
    let n = 0;
    for (let i = 0; i < Math.max(x.length, y.length); i++) n += x[i] !== y[i];
    return n;
  };
  const whole = (lines, untimed) => lines.filter((e) => !["ad", "http"].includes(e.event))
    .map((e) => JSON.stringify(untimed ? { ...e, t: undefined } : e));
  console.log(`scripted Classic game: ${a.length} gameplay lines in the browser, ${b.length} on the ` +
              `desktop, ${differing(a, b)} differ; the whole traces without ads and requests: ` +
              `${whole(inBrowser).length} and ${whole(onDesktop).length} lines, ` +
              `${differing(whole(inBrowser), whole(onDesktop))} differ`);
  // Outside the gameplay only the times of what a server's answer brought may differ.
  assert.deepEqual(whole(inBrowser, true), whole(onDesktop, true));
  // It went as the script says: two baskets, the game over.
  assert.equal(named(inBrowser, "sound").filter((e) => e.source === "OneShotPlayer" && e.clip === 0).length, 2);
  assert.equal(a.at(-1), JSON.stringify(named(inBrowser, "text").find((e) => e.text === "Game Over")));
  assert.ok(a.length > 20, a.join("\n"));
  assert.deepEqual(a, b);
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
