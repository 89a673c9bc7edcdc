// The bench's browser driver: the page of the browser's build in headless Chromium (over CDP) or Firefox
// ESR (over WebDriver BiDi), through puppeteer-core.
//   node web_bench.mjs stats ENGINE BASE PART:T ...     the statistics of offline shots (?part=PART&shot=T&stats)
//                                                       as the program prints them, each after "case PART:T"
//   node web_bench.mjs profile BASE PART:T OUT          Chromium's CPU profile of one offline shot into OUT
//                                                       (.cpuprofile; build with VELMORA_WEB_PROFILING for names)
// ENGINE is chromium or firefox. Each browser gets a scratch profile folder and HOME, removed afterwards.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";

const engines = {
  chromium: {
    browser: "chrome",
    executablePath: "/usr/bin/chromium",
    args: ["--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
      "--disable-sync", "--no-first-run"],
  },
  firefox: { browser: "firefox", executablePath: "/usr/bin/firefox-esr", protocol: "webDriverBiDi" },
};

function fail(what) {
  console.error("web bench: " + what);
  process.exit(1);
}

async function withPage(engine, run) {
  const options = engines[engine];
  if (!options) fail(`no engine "${engine}" (chromium or firefox)`);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), `velmora-bench-${engine}-`));
  const browser = await puppeteer.launch({
    ...options, headless: true, userDataDir: path.join(scratch, "profile"),
    env: { ...process.env, HOME: scratch }, protocolTimeout: 600000,
  });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 960 });
    const log = [];
    page.on("console", (m) => log.push(m.text()));
    page.on("pageerror", (e) => log.push("page error: " + e.message));
    await run(page, log);
  } finally {
    await browser.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// Opens the offline shot PART:T and waits until the page shows it.
async function shoot(page, base, c, extra = "") {
  const [part, t] = c.split(":");
  await page.goto(`${base}/?part=${part}&shot=${t}${extra}`);
  await page.waitForFunction((want) => document.title === want, { timeout: 300000, polling: 200 }, `shot ${t}`);
}

const [mode, ...rest] = process.argv.slice(2);
if (mode === "stats") {
  const [engine, base, ...cases] = rest;
  await withPage(engine, async (page, log) => {
    for (const c of cases) {
      log.length = 0;
      await shoot(page, base, c, "&stats");
      // The statistics are printed when the program ends, just before the shot is shown.
      for (let i = 0; i < 50 && !log.some((l) => /^show\s/.test(l)); ++i) await new Promise((r) => setTimeout(r, 100));
      console.log(`case ${c}`);
      console.log(log.join("\n"));
    }
  });
} else if (mode === "profile") {
  const [base, c, out] = rest;
  await withPage("chromium", async (page) => {
    const cdp = await page.createCDPSession();
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    await cdp.send("Profiler.start");
    await shoot(page, base, c);
    const { profile } = await cdp.send("Profiler.stop");
    fs.writeFileSync(out, JSON.stringify(profile));
    console.log(`profile of ${c}: ${profile.samples.length} samples in ${out}`);
  });
} else {
  fail("usage: web_bench.mjs stats ENGINE BASE PART:T ... | profile BASE PART:T OUT");
}
