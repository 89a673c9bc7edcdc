// Drives Debian's Chromium (headless) through the page of the browser's build.
//   node web_test.mjs shots BASE OUT PART:T ...   screenshots of ?part=PART&shot=T into OUT/web_PART_T.png
//   node web_test.mjs live BASE                    ?driver=win32gdi&stats plays 10 s, Escape, statistics
//   node web_test.mjs form BASE DAMAGED_BASE       the setup form, Window Mode + Go, Escape; a damaged archive
//   node web_test.mjs stats BASE PART:T ...        the statistics of offline shots, from the console
//   node web_test.mjs look BASE OUT                screenshots of the form and of the playing page
// Each prints what it saw and exits non-zero on the first thing that is not as it should be.
import { chromium } from "playwright-core";

const [mode, base, ...rest] = process.argv.slice(2);
const chromiumArgs = ["--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--autoplay-policy=no-user-gesture-required"];

function fail(what) {
  console.error("web test: " + what);
  process.exit(1);
}

async function withPage(run) {
  const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", args: chromiumArgs });
  try {
    const page = await browser.newPage({ viewport: { width: 1280, height: 960 } });
    const console_ = [];
    page.on("console", (m) => console_.push(m.text()));
    page.on("pageerror", (e) => console_.push("page error: " + e.message));
    await run(page, console_);
  } finally {
    await browser.close();
  }
}

// How many of the canvas's pixels are not black, from a screenshot of it.
async function canvasDiffers(page, a, b) {
  return Buffer.compare(a, b) !== 0;
}

const tests = {
  async shots([out, ...cases]) {
    await withPage(async (page, log) => {
      for (const c of cases) {
        const [part, t] = c.split(":");
        const t0 = Date.now();
        await page.goto(`${base}/?part=${part}&shot=${t}`);
        try {
          await page.waitForFunction((want) => document.title === want, `shot ${t}`, { timeout: 240000 });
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
      const canvas = page.locator("#canvas");
      await canvas.waitFor({ state: "visible", timeout: 30000 });
      await page.waitForTimeout(4000);
      const first = await canvas.screenshot();
      await page.waitForTimeout(6000);
      const second = await canvas.screenshot();
      if (!(await canvasDiffers(page, first, second))) fail("the picture did not move in 6 seconds");
      const rate = await page.evaluate(() => { const c = new AudioContext(); const r = c.sampleRate; c.close(); return r; });
      await page.keyboard.press("Escape");
      await page.locator("#again").waitFor({ state: "visible", timeout: 10000 });
      await page.waitForTimeout(500);
      const text = log.join("\n");
      const sound = text.match(/sound: the music rendered at (\d+) Hz, (\d+) underruns/);
      if (!sound) fail("no sound line from the program:\n" + text);
      if (Number(sound[1]) !== rate) fail(`the music runs at ${sound[1]} Hz, the browser at ${rate} Hz`);
      const show = text.match(/^show\s+(\d+)\s/m);
      if (!show || Number(show[1]) < 100) fail("no statistics, or too few frames, on the console:\n" + text);
      const busy = text.match(/page: busy .*/);
      console.log(`live: ${show[1]} frames in about 10 s, music at ${rate} Hz (the browser's), Escape ended it`);
      console.log(text.split("\n").filter((l) => /^(part|particle|show|cpu|page|sound)/.test(l)).join("\n"));
      if (!busy) fail("no page statistics");
    });
  },

  async form([damaged]) {
    await withPage(async (page, log) => {
      await page.goto(`${base}/`);
      const dialog = page.locator("#dialog");
      await dialog.waitFor({ state: "visible", timeout: 30000 });
      const caption = await dialog.locator(".caption").textContent();
      if (caption !== "Velmora Passage") fail(`dialog caption "${caption}"`);
      for (const text of ["DirectDraw 7", "DirectDraw 3 (NT)", "Window Mode", "Configure sound...", "Go", "Graphics driver"])
        if ((await dialog.getByText(text, { exact: true }).count()) !== 1) fail(`no "${text}" in the form`);
      if (!(await page.locator("#control-1003 input").isChecked())) fail("DirectDraw 7 is not checked first");
      await page.locator("#control-1004").click();
      await page.locator("#control-1").click();
      const canvas = page.locator("#canvas");
      await canvas.waitFor({ state: "visible", timeout: 10000 });
      if (await dialog.isVisible()) fail("the form stayed after Go");
      await page.waitForTimeout(3000);
      const shot = await canvas.screenshot();
      const box = await canvas.boundingBox();
      console.log(`form: Window Mode + Go plays in a ${box.width}x${box.height} canvas`);
      if (box.width % 320 !== 0 || box.width / 320 !== box.height / 240) fail("the canvas is not a whole scale of 320x240");
      await page.keyboard.press("Escape");
      await page.locator("#again").waitFor({ state: "visible", timeout: 10000 });
      console.log("form: Escape ended the show; the page offers to play again");
      if (shot.length < 1000) fail("no picture");
    });
    // DirectDraw 7, the form's first choice: Go takes the browser's full screen, the picture's aspect kept.
    await withPage(async (page) => {
      await page.goto(`${base}/`);
      await page.locator("#dialog").waitFor({ state: "visible", timeout: 30000 });
      await page.keyboard.press("Enter");
      await page.locator("#canvas").waitFor({ state: "visible", timeout: 10000 });
      await page.waitForTimeout(3000);
      const full = await page.evaluate(() => document.fullscreenElement && document.fullscreenElement.id);
      if (full !== "stage") fail("DirectDraw 7 + Enter did not take the full screen");
      const shown = await page.evaluate(() => {
        const c = document.getElementById("canvas");
        return { w: c.clientWidth, h: c.clientHeight, fit: getComputedStyle(c).objectFit, pixels: getComputedStyle(c).imageRendering };
      });
      if (shown.fit !== "contain" || shown.pixels !== "pixelated") fail("full screen: " + JSON.stringify(shown));
      console.log(`form: DirectDraw 7 + Enter plays full screen (${shown.w}x${shown.h}, aspect kept, sharp pixels)`);
      await page.keyboard.press("Escape");
      await page.locator("#again").waitFor({ state: "visible", timeout: 10000 });
    });
    await withPage(async (page) => {
      await page.goto(`${damaged}/`);
      const message = page.locator("#message");
      await message.waitFor({ state: "visible", timeout: 30000 });
      const caption = await message.locator(".caption").textContent();
      const text = await message.locator(".body").textContent();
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
        await page.waitForFunction((want) => document.title === want, `shot ${t}`, { timeout: 240000 });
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
      await page.locator("#dialog").waitFor({ state: "visible", timeout: 30000 });
      await page.waitForTimeout(500);
      await page.screenshot({ path: `${out}/web_form.png` });
      await page.locator("#control-1004").click();
      await page.locator("#control-1").click();
      await page.waitForTimeout(8000);
      await page.screenshot({ path: `${out}/web_playing.png` });
    });
  },
};

if (!tests[mode]) fail("unknown mode " + mode);
await tests[mode](rest);
