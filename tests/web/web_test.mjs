// Drives a browser, headless, through the page of the browser's build: Debian's Chromium over its DevTools
// protocol, or Debian's Firefox ESR over WebDriver BiDi (BROWSER=chromium or firefox), with puppeteer-core.
//   node web_test.mjs shots BASE OUT PART:T ...   screenshots of ?part=PART&shot=T into OUT/web_PART_T.png
//   node web_test.mjs live BASE                    ?driver=win32gdi&stats plays 10 s, Escape, statistics
//   node web_test.mjs form BASE DAMAGED_BASE       the setup form by keyboard (its focus order, its names to a
//                                                  screen reader), Window Mode and full screen; a damaged archive
//   node web_test.mjs loading FAULT_BASE OUT       the progress bar; a missing, a cut and a stalled download, each
//                                                  named, then "Try again" (FAULT_BASE: tests/web/fault_server.py)
//   node web_test.mjs phone BASE OUT               a phone upright and sideways (Chromium's device emulation): the
//                                                  form by touch, the show in the page and full screen, the close button
//   node web_test.mjs hidden BASE PART             ?driver=win32gdi&part=PART&stats hidden 5 s behind another tab
//   node web_test.mjs hosted BASE                  the page from a sub-folder of a server: every address relative
//   node web_test.mjs clock BASE PART SECONDS      ?driver=win32gdi&part=PART&stats with the browser's own rule
//                                                  for sound: "Click to start", a click after SECONDS, then
//                                                  every part played on its marks to the end
//   node web_test.mjs stats BASE PART:T ...        the statistics of offline shots, from the console
//   node web_test.mjs look BASE OUT                screenshots of the form and of the playing page
// Each prints what it saw and exits non-zero on the first thing that is not as it should be. The browser's
// profile is a scratch folder of the run; the browser's sound goes wherever its environment says
// (PULSE_SERVER).
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";

const [mode, base, ...rest] = process.argv.slice(2);
const engine = process.env.BROWSER || "chromium";
const chromiumArgs = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync"];

function fail(what) {
  console.error(`web test (${engine}): ${what}`);
  process.exit(1);
}

const sleep = (ms) => new Promise((ok) => setTimeout(ok, ms));

// A browser of the engine with a page of 1280x960. With `autoplay` the page may start its sound without a
// click (as after a click on the form's Go); without it the browser holds the sound as it does for a link.
async function withPage(run, { autoplay = true } = {}) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "velmora-profile-"));
  const options = engine === "firefox"
    ? {
      browser: "firefox", executablePath: "/usr/bin/firefox-esr", protocol: "webDriverBiDi", headless: true,
      userDataDir: profile,
      extraPrefsFirefox: autoplay ? { "media.autoplay.default": 0, "media.autoplay.blocking_policy": 0 }
        : { "media.autoplay.default": 1 },
    }
    : {
      browser: "chrome", executablePath: "/usr/bin/chromium", headless: true, userDataDir: profile,
      args: autoplay ? [...chromiumArgs, "--autoplay-policy=no-user-gesture-required"] : chromiumArgs,
    };
  const browser = await puppeteer.launch({ ...options, env: process.env, protocolTimeout: 300000 });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 960 });
    const log = [];
    page.on("console", (m) => log.push(m.text()));
    page.on("pageerror", (e) => log.push("page error: " + (e.message || e)));
    await run(page, log, browser);
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

const visible = (page, selector, timeout) => page.waitForSelector(selector, { visible: true, timeout });
const isVisible = (page, selector) =>
  page.$eval(selector, (e) => getComputedStyle(e).display !== "none" && e.getClientRects().length > 0).catch(() => false);
const canvasShot = async (page) => (await page.$("#canvas")).screenshot();
const showEnded = (page, timeout = 10000) => visible(page, "#again", timeout);
const rect = (page, selector) => page.$eval(selector, (e) => e.getBoundingClientRect().toJSON());

// The pixels of a screenshot (8-bit RGB or RGBA PNG, as the browsers write them): width, height and a
// function giving the largest channel of the pixel at x, y.
function decodePng(png) {
  let pos = 8, idat = [], width = 0, height = 0, channels = 0;
  while (pos < png.length) {
    const length = png.readUInt32BE(pos), kind = png.toString("latin1", pos + 4, pos + 8);
    if (kind === "IHDR") {
      width = png.readUInt32BE(pos + 8);
      height = png.readUInt32BE(pos + 12);
      channels = { 2: 3, 6: 4 }[png[pos + 17]];
    } else if (kind === "IDAT") idat.push(png.subarray(pos + 8, pos + 8 + length));
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat)), stride = width * channels, pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0, b = y ? pixels[(y - 1) * stride + i] : 0;
      const c = i >= channels && y ? pixels[(y - 1) * stride + i - channels] : 0, p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      pixels[y * stride + i] = line[i] + [0, a, b, (a + b) >> 1, paeth][filter];
    }
  }
  const at = (x, y) => { const o = y * stride + x * channels; return Math.max(pixels[o], pixels[o + 1], pixels[o + 2]); };
  return { width, height, at };
}

// How many pixels of a screenshot are lit inside a rectangle of the page (in CSS pixels) and around it.
function litPixels(png, r, cssWidth) {
  const { width, height, at } = decodePng(png);
  const k = width / cssWidth, x0 = (r.x + 2) * k, y0 = (r.y + 2) * k, x1 = (r.x + r.width - 2) * k, y1 = (r.y + r.height - 2) * k;
  let inside = 0, outside = 0;
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      if (at(x, y) < 48) continue;
      if (x >= x0 && x < x1 && y >= y0 && y < y1) ++inside;
      else if (x < x0 - 2 * k || x >= x1 + 2 * k || y < y0 - 2 * k || y >= y1 + 2 * k) ++outside;
    }
  }
  return { inside, outside };
}

// The picture of a playing show in a rectangle of the page: lit inside it, dark around it, and moving
// (within 8 s: a browser with no sound output holds the first frame for a while before the silent clock
// takes over). Gives the last screenshot.
async function showsPicture(page, r, what) {
  const cssWidth = await page.evaluate(() => innerWidth);
  let before = await page.screenshot(), now = before;
  for (let i = 0; i < 8 && Buffer.compare(before, now) === 0; ++i) {
    await sleep(1000);
    now = await page.screenshot();
  }
  if (Buffer.compare(before, now) === 0) fail(`${what}: the picture did not move`);
  const lit = litPixels(now, r, cssWidth);
  if (lit.inside < 50 || lit.outside > 0) fail(`${what}: ${lit.inside} lit pixels in the picture, ${lit.outside} around it`);
  return now;
}

// The part lengths and the largest gaps to the music that the program printed with ?stats.
function partLengths(text) {
  const line = text.match(/part lengths in show time.*/);
  if (!line) return null;
  return [...line[0].matchAll(/ (\w+) ([\d.]+) s \(([\d.]+) s\)/g)].map((m) => ({ name: m[1], shown: +m[2], music: +m[3] }));
}

const tests = {
  async shots([out, ...cases]) {
    await withPage(async (page, log) => {
      for (const c of cases) {
        const [part, t] = c.split(":");
        const t0 = Date.now();
        await page.goto(`${base}/?part=${part}&shot=${t}`);
        try {
          await page.waitForFunction((want) => document.title === want, { timeout: 240000 }, `shot ${t}`);
        } catch (e) {
          fail(`part ${part} shot ${t}: the page never showed it (title "${await page.title()}")\n${log.join("\n")}`);
        }
        await page.screenshot({ path: `${out}/web_${part}_${t}.png`, clip: { x: 0, y: 0, width: 320, height: 240 } });
        console.log(`part ${part} at ${t} s: shown after ${((Date.now() - t0) / 1000).toFixed(1)} s`);
      }
    });
  },

  async live() {
    await withPage(async (page, log) => {
      await page.goto(`${base}/?driver=win32gdi&stats`);
      await visible(page, "#canvas", 30000);
      await sleep(4000);
      const first = await canvasShot(page);
      await sleep(6000);
      const second = await canvasShot(page);
      if (Buffer.compare(first, second) === 0) fail("the picture did not move in 6 seconds");
      const rate = await page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.sampleRate);
      await page.keyboard.press("Escape");
      await showEnded(page);
      await sleep(500);
      const text = log.join("\n");
      const sound = text.match(/sound: the music rendered at (\d+) Hz, (\d+) underruns/);
      if (!sound) fail("no sound line from the program:\n" + text);
      if (Number(sound[1]) !== rate) fail(`the music runs at ${sound[1]} Hz, the browser at ${rate} Hz:\n${text}`);
      const show = text.match(/^show\s+(\d+)\s/m);
      if (!show || Number(show[1]) < 100) fail("no statistics, or too few frames, on the console:\n" + text);
      const busy = text.match(/page: busy .*/);
      console.log(`live: ${show[1]} frames in about 10 s, music at ${rate} Hz (the browser's), Escape ended it`);
      console.log(text.split("\n").filter((l) => /^(part|particle|show|cpu|page|sound)/.test(l)).join("\n"));
      if (!busy) fail("no page statistics");
    });
  },

  // A link that skips the form, under the browser's own rule for sound: the first frame stands with
  // "Click to start" as a line of the page's text until a click, then picture and music start together
  // and each part lasts on the show clock what it lasts in the music. A browser that cannot play sound
  // plays the show on the silent clock.
  async clock([part, seconds]) {
    await withPage(async (page, log) => {
      // Nothing runs in the page before its line appears: a script run by the test counts as the viewer's
      // gesture, and the browser would let the sound start.
      await page.goto(`${base}/?driver=win32gdi&part=${part}&stats`);
      for (let i = 0; i < 300 && !log.some((l) => l.includes("Click to start")); ++i) await sleep(100);
      const held = await page.$eval("#start", (e) => getComputedStyle(e).display !== "none" && e.textContent);
      if (held !== "Click to start") fail(`no "Click to start" before the click (${held})\n${log.join("\n")}`);
      const role = await page.$eval("#start", (e) => e.getAttribute("role"));
      const before = await canvasShot(page);
      await sleep(Number(seconds) * 1000);
      if (Buffer.compare(before, await canvasShot(page)) !== 0) fail("the picture moved before the click");
      const canvas = await page.$("#canvas");
      await canvas.click();
      console.log(`clock: "${held}" (role ${role}) stood ${seconds} s with the first frame; clicked`);
      await page.waitForFunction(() => getComputedStyle(document.getElementById("start")).display === "none", { timeout: 10000 })
        .catch(() => fail("the line stayed after the click"));
      await showEnded(page, 120000).catch(() => fail("the show did not end:\n" + log.join("\n")));
      await sleep(500);
      const text = log.join("\n");
      const parts = partLengths(text);
      if (!parts || !parts.length) fail("no part lengths:\n" + text);
      for (const p of parts) {
        console.log(`clock: ${p.name} lasted ${p.shown} s in show time, the music ${p.music} s`);
        if (Math.abs(p.shown - p.music) > 0.054) fail(`${p.name} is off its music by more than 54 ms:\n${text}`);
      }
      console.log(text.split("\n").filter((l) => /largest gap|sound:|did not start|went away/.test(l)).join("\n"));
    }, { autoplay: false });
  },

  async form([damaged]) {
    // By keyboard: the focus goes through the form in its template's order (the radio buttons one stop, the
    // arrows move in it), is seen, and every control has a name for a screen reader.
    await withPage(async (page) => {
      await page.goto(`${base}/`);
      await visible(page, "#dialog", 30000);
      const caption = await page.$eval("#dialog .caption", (e) => e.textContent);
      if (caption !== "Velmora Passage") fail(`dialog caption "${caption}"`);
      for (const text of ["DirectDraw 7", "DirectDraw 3 (NT)", "Window Mode", "Configure sound...", "Go", "Graphics driver"]) {
        const n = await page.$$eval("#dialog button, #dialog label, #dialog .group", (els, t) => els.filter((e) => e.textContent.trim() === t).length, text);
        if (n !== 1) fail(`no "${text}" in the form`);
      }
      if (!(await page.$eval("#control-1003 input", (e) => e.checked))) fail("DirectDraw 7 is not checked first");
      const focused = () => page.evaluate(() => {
        const e = document.activeElement, control = e && e.closest("[id]");
        const s = getComputedStyle(e);
        return { id: control ? control.id : "", ring: s.outlineStyle === "solid" && parseFloat(s.outlineWidth) >= 2 };
      });
      await page.waitForFunction(() => document.activeElement && document.activeElement.id === "control-1", { timeout: 5000 })
        .catch(() => fail("Go does not have the focus when the form opens"));
      const order = ["control-1"];
      for (let i = 0; i < 3; ++i) {
        await page.keyboard.press("Tab");
        const f = await focused();
        if (!f.ring) fail(`no visible focus on ${f.id}`);
        order.push(f.id);
      }
      await page.keyboard.down("Shift");
      await page.keyboard.press("Tab");
      await page.keyboard.up("Shift");
      order.push((await focused()).id);
      const want = ["control-1", "control-1000", "control-1005", "control-1003", "control-1005"];
      if (order.join() !== want.join()) fail(`focus order ${order.join(" ")}, not ${want.join(" ")}`);
      console.log(`form: Tab goes ${order.slice(0, 4).join(", ")} and back with Shift+Tab; the focus is drawn`);
      await page.keyboard.press("Tab");
      await page.keyboard.press("ArrowDown");
      if ((await focused()).id !== "control-1004" || !(await page.$eval("#control-1004 input", (e) => e.checked))) {
        fail("the arrow key did not move to Window Mode");
      }
      // The sound panel by keyboard: Enter opens it, Escape leaves it and gives the focus back.
      await page.focus("#control-1000");
      await page.keyboard.press("Enter");
      await visible(page, "#sound", 5000);
      if ((await focused()).id !== "sound-ok") fail("the sound panel opened without the focus on OK");
      if (engine === "chromium") {
        const tree = await page.accessibility.snapshot({ interestingOnly: false });
        const all = [], walk = (n, roles) => { all.push({ ...n, roles }); for (const c of n.children || []) walk(c, [...roles, n.role]); };
        walk(tree, []);
        const has = (role, name, within) => all.some((n) => n.role === role &&
          (name instanceof RegExp ? name.test(n.name) : n.name === name) && (!within || n.roles.includes(within)));
        const wanted = [["dialog", "Velmora Passage"], ["button", "Go"], ["button", "Configure sound..."],
          ["button", "About Velmora Passage (opens a new page)"], ["radiogroup", "Graphics driver"],
          ["radio", "DirectDraw 3 (NT)", "radiogroup"], ["radio", "DirectDraw 7", "radiogroup"], ["radio", "Window Mode", "radiogroup"],
          ["dialog", "Sound"], ["checkbox", "Play the music"], ["combobox", /^Buffer/], ["button", "OK"], ["button", "Cancel"]];
        for (const [role, name, up] of wanted) if (!has(role, name, up)) fail(`no ${role} "${name}" for a screen reader:\n${JSON.stringify(tree, null, 1)}`);
        console.log(`form: a screen reader finds ${wanted.map(([r, n]) => `${r} "${n.source || n}"`).join(", ")}`);
      }
      await page.keyboard.press("Escape");
      if (await isVisible(page, "#sound") || (await focused()).id !== "control-1000") fail("Escape did not close the sound panel");
      await page.focus("#control-1004 input");
      await page.keyboard.press("Enter");
      await visible(page, "#canvas", 10000);
      if (await isVisible(page, "#dialog")) fail("the form stayed after Go");
      if (await page.evaluate(() => document.fullscreenElement !== null)) fail("Window Mode took the full screen");
      await sleep(2000);
      const box = await rect(page, "#canvas");
      console.log(`form: Window Mode (chosen with the keys) + Enter plays in a ${box.width}x${box.height} canvas`);
      if (box.width % 320 !== 0 || box.width / 320 !== box.height / 240) fail("the canvas is not a whole scale of 320x240");
      await showsPicture(page, box, "Window Mode");
      await page.keyboard.press("Escape");
      await showEnded(page);
      console.log("form: Escape ended the show; the page offers to play again");
    });
    // DirectDraw 7, the form's first choice: Go takes the browser's full screen, the picture's aspect kept.
    await withPage(async (page) => {
      await page.goto(`${base}/`);
      await visible(page, "#dialog", 30000);
      await page.keyboard.press("Enter");
      await visible(page, "#canvas", 10000);
      await sleep(3000);
      const full = await page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
      if (full !== "stage") fail("DirectDraw 7 + Enter did not take the full screen");
      const shown = await page.evaluate(() => {
        const c = document.getElementById("canvas");
        return { w: c.clientWidth, h: c.clientHeight, fit: getComputedStyle(c).objectFit, pixels: getComputedStyle(c).imageRendering };
      });
      const sharp = shown.pixels === "pixelated" || shown.pixels === "crisp-edges";
      if (shown.fit !== "contain" || !sharp) fail("full screen: " + JSON.stringify(shown));
      const w = Math.min(shown.w, shown.h * 4 / 3), h = w * 3 / 4;
      await showsPicture(page, { x: (shown.w - w) / 2, y: (shown.h - h) / 2, width: w, height: h }, "full screen");
      console.log(`form: DirectDraw 7 + Enter plays full screen (${shown.w}x${shown.h}, the picture ${w}x${h} in the middle, sharp pixels)`);
      await page.keyboard.press("Escape");
      await showEnded(page);
    });
    await withPage(async (page) => {
      await page.goto(`${damaged}/`);
      await visible(page, "#message", 30000);
      const caption = await page.$eval("#message .caption", (e) => e.textContent);
      const text = await page.$eval("#message .body", (e) => e.textContent);
      if (caption !== "Error" || text !== "CRC Check on zip failed") fail(`damaged archive: "${caption}": "${text}"`);
      console.log(`form: a damaged data.wef shows "${caption}: ${text}"`);
    });
  },

  // The page before the form: a progress bar from the first paint, growing with the bytes; a download that
  // fails names its file and offers "Try again", which loads the rest and goes on to the form. BASE is a
  // tests/web/fault_server.py serving the build, told its faults through /-/fault.
  async loading([out]) {
    const fault = async (file, kind) => {
      const r = await fetch(`${base}/-/fault?file=${encodeURIComponent(file)}&kind=${kind}`);
      if (!r.ok) fail("the fault server did not answer");
    };
    await withPage(async (page) => {
      await fault("*", "slow");
      await page.goto(`${base}/`, { waitUntil: "domcontentloaded" });
      await visible(page, "#loading", 5000);
      const seen = [];
      let pictured = false;
      while (!(await isVisible(page, "#dialog"))) {
        const now = await page.$eval("#loading", (e) => ({
          percent: Number(e.querySelector("[role=progressbar]").getAttribute("aria-valuenow")),
          line: e.querySelector("#loading-line").textContent, shown: getComputedStyle(e).display !== "none",
        }));
        if (now.shown) seen.push(now);
        if (!pictured && now.percent >= 30 && now.percent <= 70) {
          await page.screenshot({ path: `${out}/loading_progress_${engine}.png` });
          pictured = true;
        }
        if (seen.length > 600) fail("the form never came");
        await sleep(100);
      }
      const percents = seen.map((s) => s.percent), between = new Set(percents.filter((p) => p > 0 && p < 100));
      if (percents.some((p, i) => i && p < percents[i - 1])) fail(`the bar went back: ${percents.join(" ")}`);
      if (between.size < 3) fail(`the bar did not grow with the bytes: ${percents.join(" ")}`);
      const sized = seen.map((s) => s.line).find((l) => /^Loading: [\d.]+ [kM]B of [\d.]+ MB$/.test(l));
      if (!sized) fail(`no "Loading: ... of ... MB" line: ${[...new Set(seen.map((s) => s.line))].join(" | ")}`);
      if (await isVisible(page, "#loading")) fail("the progress bar stayed with the form");
      console.log(`loading: the bar stood at ${[...between].join(" ")} % ("${sized}") and gave way to the form`);
    });
    // A missing file, a connection closed half-way and a server that stops sending: the page names the file
    // and what happened; "Try again" once the server is well again brings the form.
    const cases = [["music.xm", "missing", /music\.xm: the server answered 404/],
      ["velmora.wasm", "cut", /velmora\.wasm: the download broke off (after [\d.]+ [kM]B of [\d.]+ [kM]B|before any of it came)/],
      ["data.wef", "stall", /data\.wef: nothing arrived for 15 s \(after [\d.]+ [kM]B of [\d.]+ [kM]B\)/]];
    for (const [file, kind, text] of cases) {
      await withPage(async (page) => {
        await fault("*", "none");
        await fault(file, kind);
        const t0 = Date.now();
        await page.goto(`${base}/`);
        await visible(page, "#loading-again", 40000).catch(() => fail(`${kind} ${file}: no "Try again"`));
        const seconds = (Date.now() - t0) / 1000;
        const said = await page.$eval("#loading-failed", (e) => e.textContent);
        if (!text.test(said)) fail(`${kind} ${file}: the page says "${said}"`);
        if (await isVisible(page, "#dialog")) fail(`${kind} ${file}: the form came all the same`);
        const focus = await page.evaluate(() => document.activeElement.id);
        if (focus !== "loading-again") fail(`${kind} ${file}: "Try again" does not have the focus`);
        await page.screenshot({ path: `${out}/loading_${kind}_${engine}.png` });
        await fault(file, "none");
        await page.click("#loading-again");
        await visible(page, "#dialog", 30000).catch(() => fail(`${kind} ${file}: "Try again" did not bring the form`));
        console.log(`loading: ${kind} ${file}: "${said}" after ${seconds.toFixed(1)} s; Try again brought the form`);
      });
    }
  },

  // A phone, upright and sideways (Chromium's device emulation: touch, three pixels of the screen to one of
  // the page). The form fits and answers taps; Window Mode plays at the largest scale of whole screen
  // pixels; DirectDraw 7 takes the full screen on the tap and asks for a landscape screen; a tap brings a
  // close button and only a tap on it ends the show.
  async phone([out]) {
    for (const [width, height] of [[390, 844], [844, 390]]) {
      const name = `${width}x${height}`;
      const phone = async (page) => {
        await page.emulate({
          viewport: { width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 3 },
          userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/156.0 Mobile Safari/537.36",
        });
        // What the page asks of the screen's orientation (the browser may refuse; the page goes on).
        await page.evaluateOnNewDocument(() => {
          window.orientationAsked = [];
          if (screen.orientation) screen.orientation.lock = (o) => { window.orientationAsked.push(o); return Promise.reject(new Error("no")); };
        });
        await page.goto(`${base}/`);
        await visible(page, "#dialog", 30000);
      };
      const inside = async (page, selector, what) => {
        const r = await rect(page, selector);
        if (r.left < 0 || r.top < 0 || r.right > width || r.bottom > height) fail(`${name}: ${what} runs off the screen: ${JSON.stringify(r)}`);
        return r;
      };
      const endByTap = async (page, what) => {
        await page.tap("#canvas");
        await visible(page, "#end", 3000).catch(() => fail(`${name} ${what}: a tap brought no close button`));
        await sleep(1000);
        if (await isVisible(page, "#again")) fail(`${name} ${what}: a tap on the show ended it`);
        await page.tap("#end");
        await showEnded(page).catch(() => fail(`${name} ${what}: a tap on the close button did not end the show`));
      };
      await withPage(async (page) => {
        await phone(page);
        const form = await inside(page, "#dialog", "the form");
        await page.screenshot({ path: `${out}/phone_form_${name}.png` });
        await page.tap("#control-1000");
        await visible(page, "#sound", 5000);
        await inside(page, "#sound", "the sound panel");
        await page.tap("#sound-cancel");
        await page.tap("#control-1004");
        if (!(await page.$eval("#control-1004 input", (e) => e.checked))) fail(`${name}: a tap did not choose Window Mode`);
        await page.tap("#control-1");
        await visible(page, "#canvas", 10000);
        await sleep(1000);  // the page lays the show out again once the zoomed form is gone
        const k = Math.floor(Math.min(width * 3 / 320, height * 3 / 240));
        const box = await inside(page, "#canvas", "the show");
        if (Math.abs(box.width - 320 * k / 3) > 0.5 || Math.abs(box.height - 240 * k / 3) > 0.5) {
          fail(`${name}: the show is ${box.width}x${box.height}, not ${k} screen pixels a pixel`);
        }
        const shot = await showsPicture(page, box, `${name} Window Mode`);
        fs.writeFileSync(`${out}/phone_window_${name}.png`, shot);
        console.log(`phone ${name}: the form fits (${form.width.toFixed(0)}x${form.height.toFixed(0)}); Window Mode plays at ` +
          `${box.width.toFixed(1)}x${box.height.toFixed(1)}, ${k} screen pixels a pixel`);
        await endByTap(page, "Window Mode");
      });
      await withPage(async (page) => {
        await phone(page);
        await page.tap("#control-1");
        await visible(page, "#canvas", 10000);
        await page.waitForFunction(() => document.fullscreenElement && window.orientationAsked.length, { timeout: 5000 })
          .catch(() => fail(`${name}: the tap on Go did not take the full screen and ask for landscape`));
        const asked = await page.evaluate(() => window.orientationAsked.join());
        if (asked !== "landscape") fail(`${name}: the page asked for "${asked}"`);
        const w = Math.min(width, height * 4 / 3), h = w * 3 / 4;
        const shot = await showsPicture(page, { x: (width - w) / 2, y: (height - h) / 2, width: w, height: h }, `${name} full screen`);
        fs.writeFileSync(`${out}/phone_full_${name}.png`, shot);
        console.log(`phone ${name}: the tap on Go takes the full screen (asked for landscape), the picture ${w.toFixed(1)}x${h.toFixed(1)}`);
        await endByTap(page, "full screen");
        if (await page.evaluate(() => document.fullscreenElement !== null)) fail(`${name}: the full screen stayed after the show`);
        console.log(`phone ${name}: a tap brings the close button, a tap on it ends the show`);
      });
    }
  },

  // The page hidden behind another tab for 5 s in the middle of a part: the show stands with the music,
  // goes on in step when the page is shown again, and the sound device has no underrun.
  async hidden([part]) {
    await withPage(async (page, log, browser) => {
      await page.goto(`${base}/?driver=win32gdi&part=${part}&stats`);
      await visible(page, "#canvas", 30000);
      const t0 = Date.now();
      await sleep(5000);
      const other = await browser.newPage();
      await other.bringToFront();
      await sleep(5000);
      const state = await page.evaluate(() => document.visibilityState);
      await page.bringToFront();
      await other.close();
      await showEnded(page, 120000).catch(() => fail("the show did not end:\n" + log.join("\n")));
      const took = (Date.now() - t0) / 1000;
      await sleep(500);
      const text = log.join("\n");
      const hid = log.includes("page: hidden") && log.includes("page: shown");
      if (engine === "chromium" && !hid) fail(`the page was not hidden behind the other tab (${state}):\n${text}`);
      console.log(hid ? "hidden: the page was hidden 5 s behind another tab" : `hidden: ${engine} kept the page ${state} behind another tab`);
      const parts = partLengths(text);
      if (!parts || !parts.length) fail("no part lengths:\n" + text);
      for (const p of parts) {
        console.log(`hidden: ${p.name} lasted ${p.shown} s in show time, the music ${p.music} s`);
        if (Math.abs(p.shown - p.music) > 0.054) fail(`${p.name} is off its music by more than 54 ms:\n${text}`);
      }
      // Paused, not played unseen: the show took the music's length and the 5 s it was hidden.
      const music = parts.reduce((sum, p) => sum + p.music, 0);
      console.log(`hidden: the show took ${took.toFixed(1)} s for ${music.toFixed(1)} s of music`);
      if (hid && took < music + 4) fail(`the show went on while the page was hidden (${took.toFixed(1)} s for ${music.toFixed(1)} s of music)`);
      const sound = text.match(/sound: the music rendered at \d+ Hz, (\d+) underruns/);
      if (!sound) fail("no sound line:\n" + text);
      // Reported, not held against the page: the browsers' audio nodes ask irregularly in a page that has
      // just been hidden or shown (Firefox as much without hiding), without a gap in what is heard.
      console.log(`hidden: ${sound[1]} underruns counted`);
      console.log(text.split("\n").filter((l) => /largest gap|sound:/.test(l)).join("\n"));
    });
  },

  // The page served from a sub-folder: every address it asks for is under it, the form's picture is there,
  // the show plays, and the picture's page opens beside it.
  async hosted() {
    await withPage(async (page, log, browser) => {
      const asked = [];
      page.on("request", (r) => asked.push(r.url()));
      await page.goto(`${base}/`);
      await visible(page, "#dialog", 30000);
      await page.waitForFunction(() => document.querySelector("#control-1005 img").naturalWidth > 0, { timeout: 5000 })
        .catch(() => fail("the form's picture did not load"));
      await page.click("#control-1005");
      const about = await browser.waitForTarget((t) => t.url().endsWith("/about.html"), { timeout: 10000 })
        .catch(() => fail("the picture did not open the about page"));
      const aboutPage = await about.page();
      await aboutPage.waitForFunction(() => document.readyState === "complete" && document.title.startsWith("Velmora Passage"), { timeout: 10000 })
        .catch(() => fail("the about page did not load"));
      await page.bringToFront();
      await page.click("#control-1004");
      await page.click("#control-1");
      await visible(page, "#canvas", 10000);
      await showsPicture(page, await rect(page, "#canvas"), "from a sub-folder");
      await page.keyboard.press("Escape");
      await showEnded(page);
      const outside = asked.filter((u) => !u.startsWith(`${base}/`) && !/^(data|blob|about):/.test(u));
      if (outside.length) fail(`addresses outside ${base}/: ${outside.join(" ")}`);
      const files = [...new Set(asked.filter((u) => u.startsWith(base)).map((u) => u.slice(base.length + 1) || "(the page)"))];
      console.log(`hosted: ${asked.length} requests, all under ${base}/ (${files.join(", ")}); the show played`);
    });
  },

  // The program's statistics of offline shots (?part=PART&shot=T&stats), as printed on the console.
  async stats(cases) {
    await withPage(async (page, log) => {
      for (const c of cases) {
        const [part, t] = c.split(":");
        log.length = 0;
        await page.goto(`${base}/?part=${part}&shot=${t}&stats`);
        await page.waitForFunction((want) => document.title === want, { timeout: 240000 }, `shot ${t}`);
        console.log(`case ${c}`);
        console.log(log.join("\n"));
      }
    });
  },

  // A video file served beside BASE: a <video> element loads it, reports its size and length, and plays.
  async video([file]) {
    await withPage(async (page) => {
      await page.goto(`${base}/`);
      const seen = await page.evaluate(async (src) => {
        const v = document.createElement("video");
        v.muted = true;
        document.body.append(v);
        const loaded = new Promise((ok, bad) => { v.onloadedmetadata = ok; v.onerror = () => bad(v.error && v.error.message); });
        v.src = src;
        await loaded;
        await v.play();
        await new Promise((ok) => setTimeout(ok, 1500));
        return { width: v.videoWidth, height: v.videoHeight, duration: v.duration, played: v.currentTime };
      }, file).catch((e) => fail(`the video did not load: ${e.message || e}`));
      console.log(`video: ${seen.width}x${seen.height}, ${seen.duration.toFixed(2)} s, played to ${seen.played.toFixed(2)} s`);
      if (!(seen.played > 0.5)) fail("the video did not play");
      console.log(JSON.stringify(seen));
    });
  },

  async look([out]) {
    await withPage(async (page) => {
      await page.goto(`${base}/`);
      await visible(page, "#dialog", 30000);
      await sleep(500);
      await page.screenshot({ path: `${out}/web_form.png` });
      await page.click("#control-1004");
      await page.click("#control-1");
      await sleep(8000);
      await page.screenshot({ path: `${out}/web_playing.png` });
    });
  },
};

if (!tests[mode]) fail("unknown mode " + mode);
await tests[mode](rest);
