// Drives a browser, headless, through the page of the browser's build: Debian's Chromium over its DevTools
// protocol, or Debian's Firefox ESR over WebDriver BiDi (BROWSER=chromium or firefox), with puppeteer-core.
//   node web_test.mjs shots BASE OUT PART:T ...   screenshots of ?part=PART&shot=T into OUT/web_PART_T.png
//   node web_test.mjs live BASE                    ?driver=win32gdi&stats plays 10 s, Escape, statistics
//   node web_test.mjs form BASE DAMAGED_BASE       the setup form, Window Mode + Go, Escape; a damaged archive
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
    await run(page, log);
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
    await withPage(async (page) => {
      await page.goto(`${base}/`);
      await visible(page, "#dialog", 30000);
      const caption = await page.$eval("#dialog .caption", (e) => e.textContent);
      if (caption !== "Velmora Passage") fail(`dialog caption "${caption}"`);
      for (const text of ["DirectDraw 7", "DirectDraw 3 (NT)", "Window Mode", "Configure sound...", "Go", "Graphics driver"]) {
        const n = await page.$$eval("#dialog .dialog-body > *", (els, t) => els.filter((e) => e.textContent.trim() === t).length, text);
        if (n !== 1) fail(`no "${text}" in the form`);
      }
      if (!(await page.$eval("#control-1003 input", (e) => e.checked))) fail("DirectDraw 7 is not checked first");
      await page.click("#control-1004");
      await page.click("#control-1");
      await visible(page, "#canvas", 10000);
      if (await isVisible(page, "#dialog")) fail("the form stayed after Go");
      await sleep(3000);
      const shot = await canvasShot(page);
      const box = await (await page.$("#canvas")).boundingBox();
      console.log(`form: Window Mode + Go plays in a ${box.width}x${box.height} canvas`);
      if (box.width % 320 !== 0 || box.width / 320 !== box.height / 240) fail("the canvas is not a whole scale of 320x240");
      await page.keyboard.press("Escape");
      await showEnded(page);
      console.log("form: Escape ended the show; the page offers to play again");
      if (shot.length < 1000) fail("no picture");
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
      console.log(`form: DirectDraw 7 + Enter plays full screen (${shown.w}x${shown.h}, aspect kept, sharp pixels)`);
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
