// Plays the web build in headless Chromium as a phone (touch, 390x844 at 3 device pixels per
// point) and checks what a player would see: the page reaches its first interactive screen, sound
// resumes on touches, taps start a run and turn (each counted once), the screen shows the track,
// the best score and the leaderboard survive a reload, a corrupt store starts from defaults, the
// canvas follows the viewport, sharing and links open as they should, the back key and gesture
// reach the game without trapping the player, and the console shows no errors. Prints the page's
// transferred size, the times to the first frame and to the first interactive screen, and the
// frame time. Skips, saying why, only when the browser cannot start.
//   node tools/web/browser_test.mjs PAGE_DIR [SCREENSHOT_DIR]
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { decodePng } from './png.mjs';
import { startServer } from './serve.mjs';

const pageDir = process.argv[2];
const shotDir = process.argv[3] || join(pageDir, '..', 'shots');
if (!pageDir) {
  console.error('usage: node browser_test.mjs PAGE_DIR [SCREENSHOT_DIR]');
  process.exit(2);
}
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
const kTap = { x: 195, y: 560 };  // the play area, below the score and above the bottom texts

const results = [];
function check(name, ok, detail = '') {
  results.push({ name, ok });
  console.log(`${ok ? 'PASS' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
  return ok;
}

// Console lines that are errors: the page's own, uncaught exceptions, and WebGL's complaints
// (which Chromium reports as warnings but which mean a draw was refused).
const errors = [];
function watch(page) {
  page.on('console', (m) => {
    const text = m.text();
    if (m.type() === 'error' || /GL_INVALID|^WebGL:/.test(text)) errors.push(`${m.type()}: ${text}`);
    if (process.env.SB_WEB_VERBOSE) console.log(`  console.${m.type()}: ${text}`);
  });
  page.on('pageerror', (e) => errors.push(`exception: ${e.message}`));
}

const stats = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._sb_web_stats())));
const prefs = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._sb_web_prefs())));
// The leaderboard's database file as hex ('' when there is none).
const leaderboard = (page) => page.evaluate(() => {
  try {
    return Array.from(FS.readFile('/data/leaderboard.db'), (b) => b.toString(16).padStart(2, '0')).join('');
  } catch (e) {
    return '';
  }
});
const audioState = (page) =>
  page.evaluate(() => (Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none'));

// The program's first scene: its name and progress bar while the game is built and the
// services start; the game's first interactive screen is the scene after it.
const kLoadingScene = 'Loading';

// Loads (or reloads) the page and waits for the first interactive screen; returns the times in
// ms from navigation to the first drawn frame and to the first frame of that screen.
async function load(page, url, reload = false) {
  if (reload) await page.reload();
  else await page.goto(url);
  await page.waitForFunction((loading) => {
    if (!window.Module || !(Module.sbFirstFrameMs > 0)) return false;
    const s = JSON.parse(Module.UTF8ToString(Module._sb_web_stats()));
    return s.scene !== '' && s.scene !== loading;
  }, kLoadingScene, { timeout: 90000 });
  const s = await stats(page);
  return { first: await page.evaluate(() => Module.sbFirstFrameMs), interactive: s.sceneShownMs };
}

// Waits until everything saved so far is in the browser's database.
async function waitStored(page) {
  await page.waitForFunction(() => Module.sbSyncs > 0 && Module.sbSyncIdle(), null, { timeout: 20000 });
}

// The screenshot shows the track: one background colour fills much of the screen, and a large
// area of clearly different colour (the cubes of the track, lit and shaded sides) stands on it.
function describeTrack(png) {
  const { width, height, channels, pixels } = png;
  const counts = new Map();
  const key = (i) => ((pixels[i] >> 4) << 8) | ((pixels[i + 1] >> 4) << 4) | (pixels[i + 2] >> 4);
  for (let i = 0; i < pixels.length; i += channels) counts.set(key(i), (counts.get(key(i)) || 0) + 1);
  const sorted = [...counts.entries()].sort((a, b) => b[1] - a[1]);
  const total = width * height;
  const background = sorted[0][1] / total;
  // Colours far from the background (not its anti-aliased edges), and those covering 1% each.
  const bg = sorted[0][0];
  const far = (k) => Math.abs((k >> 8) - (bg >> 8)) + Math.abs(((k >> 4) & 15) - ((bg >> 4) & 15)) + Math.abs((k & 15) - (bg & 15));
  const distinct = sorted.filter(([k]) => far(k) >= 3);
  const others = distinct.filter(([, n]) => n / total >= 0.01).length;
  const covered = distinct.reduce((s, [, n]) => s + n, 0) / total;
  return { background, others, covered };
}

let browser;
try {
  browser = await chromium.launch({
    executablePath: browserPath,
    args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
           '--autoplay-policy=user-gesture-required'],
  });
} catch (e) {
  console.log(`web browser test skipped: the browser does not start (${browserPath}): ${e.message.split('\n')[0]}`);
  process.exit(0);
}

const server = await startServer(pageDir);
const url = `http://127.0.0.1:${server.address().port}/`;
mkdirSync(shotDir, { recursive: true });
const figures = {};
try {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  watch(page);

  // 1. The page and its first interactive frame, on an empty store.
  const firstMs = [];
  let ok = true;
  try {
    firstMs.push(await load(page, url));
  } catch (e) {
    ok = false;
    check('the page loads and reaches its first interactive screen', false, e.message.split('\n')[0]);
  }
  if (ok) {
    const s = await stats(page);
    const transfer = await page.evaluate(() =>
      performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
        .reduce((sum, e) => sum + (e.transferSize || 0), 0));
    figures.transferBytes = transfer;
    ok = check('the page loads and reaches its first interactive screen',
               s.frames > 0 && s.width === 1170 && s.height === 2532,
               `first frame ${firstMs[0].first.toFixed(0)} ms, the ${s.scene} screen ` +
               `${firstMs[0].interactive.toFixed(0)} ms after navigation; drawing buffer ${s.width}x${s.height}, ` +
               `${(transfer / 1e6).toFixed(2)} MB transferred`);
  }

  if (ok) {
    // 2. Sound: a phone's browser starts the audio context suspended and lets a page resume it
    // only inside a touch (headless Chromium starts it running: it is suspended here by hand).
    const boardAtStart = await leaderboard(page);
    const startPng = await page.screenshot();
    writeFileSync(join(shotDir, 'web-start.png'), startPng);
    const shotA = decodePng(startPng);
    const suspend = () => page.evaluate(() => Module.SDL2.audioContext.suspend().then(() => Module.SDL2.audioContext.state));
    const states = [await audioState(page)];
    if (states[0] !== 'none') states.push(await suspend());
    await page.touchscreen.tap(kTap.x, kTap.y);  // starts the run
    await page.waitForTimeout(300);
    states.push(await audioState(page));
    check('sound starts on the first touch',
          states.length === 3 && states[1] === 'suspended' && states[2] === 'running',
          `audio context ${states.join(' -> ')}`);

    // 3. Taps turn the runner while it is on the track; each tap reaches the game once. The first
    // turn comes at once, while the runner is surely on the straight start, so the run scores
    // however slow the screenshot below is.
    let taps = 1;
    await page.touchscreen.tap(kTap.x, kTap.y);
    taps++;

    // The run under way, just after that turn.
    const png = await page.screenshot();
    writeFileSync(join(shotDir, 'web-run.png'), png);
    const shotB = decodePng(png);
    await page.touchscreen.tap(kTap.x, kTap.y);
    taps++;
    // Suspended again (another tab took the sound, the phone locked), a later touch resumes it.
    const again = [await suspend()];
    await page.touchscreen.tap(kTap.x, kTap.y);
    taps++;
    await page.waitForTimeout(200);
    again.push(await audioState(page));
    check('sound resumes on a later touch', again[0] === 'suspended' && again[1] === 'running',
          `audio context ${again.join(' -> ')}`);
    // Frame time while the run goes on: the animation frame's interval in the page.
    figures.frame = await page.evaluate(() => new Promise((resolve) => {
      const times = [];
      const step = (t) => {
        times.push(t);
        if (times.length < 61) requestAnimationFrame(step);
        else {
          const d = times.slice(1).map((v, i) => v - times[i]).sort((a, b) => a - b);
          resolve({ medianMs: d[d.length >> 1], p90Ms: d[Math.floor(d.length * 0.9)] });
        }
      };
      requestAnimationFrame(step);
    }));
    const s = await stats(page);
    figures.stepMsMedian = s.stepMsMedian;
    let moved = 0;
    for (let i = 0; i < shotA.pixels.length; i += 97) if (shotA.pixels[i] !== shotB.pixels[i]) moved++;
    check('taps start a run and turn, each counted once',
          s.pointerPresses === taps && moved > shotA.pixels.length / 97 / 50,
          `${taps} taps, ${s.pointerPresses} presses reached the game; ` +
          `${(100 * moved / (shotA.pixels.length / 97)).toFixed(0)}% of the picture changed from the start screen`);

    // 4. The picture is the track.
    const t = describeTrack(shotB);
    check('a screenshot of the run shows the track',
          t.background > 0.25 && t.background < 0.95 && t.others >= 2 && t.covered > 0.05,
          `background ${(100 * t.background).toFixed(0)}%, other colours ${(100 * t.covered).toFixed(0)}% ` +
          `(${t.others} of them over 1% each; saved as ${join(shotDir, 'web-run.png')})`);

    // 5. The run ends (no more taps: the runner leaves the track), its best score is stored, and
    // a reload reads it back.
    let best = 0;
    try {
      await page.waitForFunction(
        () => JSON.parse(Module.UTF8ToString(Module._sb_web_prefs())).BEST > 0, null, { timeout: 60000 });
      best = (await prefs(page)).BEST;
      await page.waitForTimeout(500);  // the score's report to the leaderboard follows the run's end
      await waitStored(page);
      const boardAfterRun = await leaderboard(page);
      firstMs.push(await load(page, url, true));
      const reloaded = await prefs(page);
      const boardReloaded = await leaderboard(page);
      // The run's score reaches the leaderboard only once the simulated sign-in has finished,
      // which a slow machine may not reach in the first run: the database must come back as it
      // was left either way.
      const sqlite = '53514c69746520666f726d6174203300';  // "SQLite format 3\0"
      check('the best score and the leaderboard survive a reload',
            reloaded.BEST === best && boardAfterRun.startsWith(sqlite) && boardReloaded === boardAfterRun,
            `best ${best} before, ${reloaded.BEST} after the reload; the leaderboard database ` +
            `${boardAfterRun !== boardAtStart ? 'took the run' : 'did not change in the run'} and ` +
            `${boardReloaded === boardAfterRun ? 'came back as it was' : 'came back different'}`);
    } catch (e) {
      check('the best score and the leaderboard survive a reload', false, `best ${best}: ${e.message.split('\n')[0]}`);
    }

    // 6. A store that is not ours starts from defaults, and the game still plays.
    try {
      await page.evaluate(() => {
        FS.writeFile('/data/prefs.json', '{"BEST": 12, "GEM": [oops');
        Module.sbSyncData();
      });
      await waitStored(page);
      firstMs.push(await load(page, url, true));
      const fresh = await prefs(page);
      check('a corrupt store starts from defaults', !fresh.BEST,
            `stored preferences after the reload: ${JSON.stringify(fresh)}`);
    } catch (e) {
      check('a corrupt store starts from defaults', false, e.message.split('\n')[0]);
    }
    figures.firstFrameMs = firstMs;

    // 7. The canvas follows the viewport: turned to landscape it becomes a portrait column at the
    // device pixel ratio, and back again.
    await page.setViewportSize({ width: 844, height: 390 });
    await page.waitForTimeout(400);
    const wide = await stats(page);
    await page.setViewportSize({ width: 390, height: 844 });
    await page.waitForTimeout(400);
    const tall = await stats(page);
    check('the canvas follows the viewport in portrait',
          wide.height === 1170 && Math.abs(wide.width - Math.round(390 * 9 / 16) * 3) <= 3 &&
            tall.width === 1170 && tall.height === 2532,
          `landscape ${wide.width}x${wide.height}, portrait again ${tall.width}x${tall.height}`);

    if (process.env.SB_WEB_VERBOSE) page.on('framenavigated', (f) => console.log('  navigated: ' + f.url()));
    // 8. What the game opens: the share picture (a file of the data folder, as the share sheet
    // hands it on) downloads where the browser has no share sheet for files; a link opens in a
    // tab that cannot reach back into the game's.
    try {
      const picture = Buffer.from(await page.screenshot({ type: 'png', clip: { x: 0, y: 0, width: 20, height: 20 } }));
      await page.evaluate((bytes) => FS.writeFile('/data/share test.png', new Uint8Array(bytes)), [...picture]);
      const [download] = await Promise.all([
        page.waitForEvent('download', { timeout: 10000 }),
        page.evaluate(() => Module.sbOpenUrl('file:///data/share%20test.png')),
      ]);
      const { readFile } = await import('node:fs/promises');
      const got = await readFile(await download.path());
      const [popup] = await Promise.all([
        page.waitForEvent('popup', { timeout: 10000 }),
        page.evaluate((u) => Module.sbOpenUrl(u + 'link-from-the-game'), url),
      ]);
      await popup.waitForURL(/link-from-the-game$/, { timeout: 10000 });
      const opener = await popup.evaluate(() => window.opener === null ? 'none' : 'the game');
      await popup.close();
      check('the share picture downloads and links open apart from the game',
            download.suggestedFilename() === 'share test.png' && got.equals(picture) && opener === 'none',
            `downloaded ${download.suggestedFilename()} (${got.length} bytes, ${got.equals(picture) ? 'the same' : 'not the same'}); ` +
            `the link's tab sees ${opener} as its opener`);
    } catch (e) {
      if (process.env.SB_WEB_VERBOSE) console.log(e.stack);
      check('the share picture downloads and links open apart from the game', false, e.message.split('\n')[0]);
    }

    // 9. The back key: Escape, and the browser's back gesture once per touch without trapping
    // the player (a second back with no touch in between leaves the page). A new tab, so that
    // the history holds only the page.
    const tab = await context.newPage();
    watch(tab);
    try {
      await load(tab, url);
      const b0 = (await stats(tab)).backPresses;
      await tab.keyboard.press('Escape');
      await tab.waitForTimeout(200);
      const b1 = (await stats(tab)).backPresses;
      await tab.touchscreen.tap(kTap.x, kTap.y);
      await tab.waitForTimeout(200);
      await tab.goBack({ timeout: 2000 }).catch(() => null);  // stays on the page: no load to wait for
      await tab.waitForTimeout(300);
      const b2 = (await stats(tab)).backPresses;
      const stayed = tab.url() === url;
      await tab.goBack({ timeout: 10000 });
      const left = tab.url();
      check('the back key and the back gesture reach the game once, and a second back leaves',
            b1 === b0 + 1 && b2 === b1 + 1 && stayed && left !== url,
            `back presses ${b0} -> ${b1} (Escape) -> ${b2} (back gesture), stayed ${stayed}, then left for ${left}`);
    } catch (e) {
      check('the back key and the back gesture reach the game once, and a second back leaves', false,
            e.message.split('\n')[0]);
    }
    await tab.close();
  }
  check('the console shows no errors', errors.length === 0, errors.slice(0, 5).join(' | '));
} finally {
  await browser.close();
  server.close();
}

if (figures.transferBytes !== undefined) {
  const times = (key) => {
    const v = (figures.firstFrameMs || []).map((t) => t[key]).sort((a, b) => a - b);
    return `${v.map((t) => t.toFixed(0)).join(', ')} ms (median ${v.length ? v[v.length >> 1].toFixed(0) : '-'})`;
  };
  console.log(`web figures: ${(figures.transferBytes / 1e6).toFixed(2)} MB transferred (gzip); ` +
              `after navigation: first frame ${times('first')}, first interactive screen ${times('interactive')}; ` +
              (figures.frame ? `frame interval median ${figures.frame.medianMs.toFixed(1)} ms, ` +
                               `90th percentile ${figures.frame.p90Ms.toFixed(1)} ms; ` : '') +
              `world step median ${figures.stepMsMedian ?? '-'} ms`);
}
const failed = results.filter((r) => !r.ok).length;
console.log(`web browser test: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
