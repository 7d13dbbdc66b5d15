// Plays the web build in headless Chromium as a phone (touch, 390x844 at 3 device pixels per
// point) and checks what a player would see: the page reaches its first interactive screen, sound
// resumes on touches, taps start a run and turn (each counted once), the screen shows the track,
// the run's record is kept (and saved for the desktop builds to replay),
// the best score and the leaderboard survive a reload, a corrupt store starts from defaults, the
// canvas follows the viewport, sharing and links open as they should, the back key and gesture
// reach the game without trapping the player, and the console shows no errors. As an installed
// app: Chromium finds it installable (manifest and icons), it starts and plays offline from its
// offline copy (the leaderboard's API never answered from it), a new build runs from the next
// launch, a notch and a home indicator (emulated insets) have no button or text in them, haptics
// reach the vibration under the "Vibrate" setting, the wake lock is held during a run only, and
// a log past its limit moves aside. Prints the page's transferred size (and the server's bytes
// with the offline copy), the times to the first frame and to the first interactive screen, and
// the frame time. Skips, saying why, only when the browser cannot start.
//   node tools/web/browser_test.mjs PAGE_DIR [SCREENSHOT_DIR]
import { spawnSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { check, results } from './checks.mjs';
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

// Console lines that are errors: the page's own, uncaught exceptions, and WebGL's complaints
// (which Chromium reports as warnings but which mean a draw was refused).
// While the test has switched the network off or asks the leaderboard's API itself, the browser's
// own lines about those requests are expected; the page's own errors still count.
const errors = [];
let networkOff = false;
function watch(page) {
  page.on('console', (m) => {
    const text = m.text();
    if (networkOff && m.type() === 'error' && /^Failed to load resource/.test(text)) return;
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

// What the layout placed on show (drawing-buffer pixels): the safe area, the buttons by name, the
// drawn texts and the banner's strip.
const layout = (page) => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._sb_web_layout())));
// Buttons and texts that reach into an inset: a strip of the notch or the home indicator (a text
// box wider than the screen at an edge without an inset, its glyphs centred, does not count).
function inInsets(l, width, height) {
  const [sx, sy, sw, sh] = l.safeArea;
  const into = ([x, y, w, h]) => (sy > 0 && y < sy - 0.5) || (sy + sh < height && y + h > sy + sh + 0.5) ||
                                 (sx > 0 && x < sx - 0.5) || (sx + sw < width && x + w > sx + sw + 0.5);
  return [...l.buttons.filter((b) => into(b.rect)).map((b) => `button ${b.name}`),
          ...l.texts.filter((t) => into(t.rect)).map((t) => `text "${t.text}"`),
          ...(l.banner && into(l.banner) ? ['the banner'] : [])];
}
// A tap at the centre of the named button (layout pixels over the device pixel ratio).
async function tapButton(page, name, dpr = 3) {
  const b = (await layout(page)).buttons.find((x) => x.name === name);
  if (!b) throw new Error(`no button ${name} on show`);
  await page.touchscreen.tap((b.rect[0] + b.rect[2] / 2) / dpr, (b.rect[1] + b.rect[3] / 2) / dpr);
}
const workerCaches = (page) => page.evaluate(async () => {
  await navigator.serviceWorker.ready;
  return caches.keys();
});
// Runs `fn` in the page every 100 ms until it resolves to something true (waitForFunction takes a
// promise for a true value); throws after `ms`.
async function pollPage(page, fn, arg, ms, what) {
  const end = Date.now() + ms;
  for (;;) {
    if (await page.evaluate(fn, arg)) return;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await page.waitForTimeout(100);
  }
}
// Waits until the page's offline copy is stored (the worker active, its store holding the page).
const waitOfflineCopy = (page) => pollPage(page, async () => {
  const reg = await navigator.serviceWorker.getRegistration();
  if (!reg || !reg.active || reg.installing || reg.waiting) return false;
  const keys = await caches.keys();
  return keys.length === 1 && (await (await caches.open(keys[0])).keys()).length >= 5;
}, null, 30000, 'the offline copy');
const kToolsDir = dirname(fileURLToPath(import.meta.url));

const kBrowserArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
                      '--autoplay-policy=user-gesture-required'];
let browser;
try {
  browser = await chromium.launch({ executablePath: browserPath, args: kBrowserArgs });
} catch (e) {
  console.log(`web browser test skipped: the browser does not start (${browserPath}): ${e.message.split('\n')[0]}`);
  process.exit(0);
}

// The page is served from a copy, which the update check below changes as a new build would.
const servedDir = mkdtempSync(join(tmpdir(), 'switchback-page-'));
cpSync(pageDir, servedDir, { recursive: true });
const server = await startServer(servedDir);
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
    // The offline copy is made after the first frame, from the browser's cache (revalidated):
    // the first visit's bytes are the page's and the worker's together.
    try {
      await waitOfflineCopy(page);
      figures.firstVisitBytes = server.bodyBytes;
      figures.firstVisitRequests = server.requests.length;
    } catch (e) {
      check('the page keeps an offline copy after the first visit', false, e.message.split('\n')[0]);
    }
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
      // The end screen follows the continue offer's countdown: the run's record is kept in the
      // data folder then, and goes to the shots folder for the desktop builds to replay.
      try {
        await page.waitForFunction(() => FS.analyzePath('/data/last-run.sbrun').exists, null, { timeout: 30000 });
        const run = Buffer.from(await page.evaluate(() => Array.from(FS.readFile('/data/last-run.sbrun'))));
        writeFileSync(join(shotDir, 'page-run.sbrun'), run);
        check('the page records its run', run.length > 16, `${run.length} bytes in ${join(shotDir, 'page-run.sbrun')}`);
      } catch (e) {
        check('the page records its run', false, e.message.split('\n')[0]);
      }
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

    // 11. Offline: with the network off, a reload starts the game from the worker's store (nothing
    // reaches the server) and a run plays to its end; the leaderboard server's API is never
    // answered from the store (it fails offline, and reaches the server online).
    try {
      await waitOfflineCopy(page);
      networkOff = true;
      await context.setOffline(true);
      const asked = server.requests.length;
      const t = await load(page, url, true);
      const fromNetwork = await page.evaluate(() =>
        performance.getEntriesByType('navigation').concat(performance.getEntriesByType('resource'))
          .reduce((sum, e) => sum + (e.transferSize || 0), 0));
      await page.touchscreen.tap(kTap.x, kTap.y);  // starts the run
      await page.touchscreen.tap(kTap.x, kTap.y);  // turns at once, on the straight start
      await page.waitForFunction(
        () => JSON.parse(Module.UTF8ToString(Module._sb_web_prefs())).BEST > 0, null, { timeout: 60000 });
      const best = (await prefs(page)).BEST;
      const apiOffline = await page.evaluate(() => fetch('v1/leaderboard').then((r) => `answered ${r.status}`,
                                                                                 () => 'failed'));
      // The browser's own update check of the worker script is not held back by the emulated
      // offline network (on a device that is offline it simply fails, and nothing waits for it):
      // every other request counts.
      const offlineRequests = server.requests.slice(asked, server.requests.length)
        .filter((r) => !r.startsWith('/sw.js'));
      const reached = offlineRequests.length;
      await context.setOffline(false);
      const apiOnline = await page.evaluate(() => fetch('v1/leaderboard').then((r) => `answered ${r.status}`,
                                                                                () => 'failed'));
      const apiAtServer = server.requests.slice(asked).filter((r) => r.startsWith('/v1/')).length;
      networkOff = false;
      figures.offlineBytes = fromNetwork;
      check('offline, a reload starts the game from its offline copy and a run plays',
            reached === 0 && fromNetwork === 0 && best > 0 && apiOffline === 'failed' && apiAtServer === 1,
            `first interactive screen ${t.interactive.toFixed(0)} ms after navigation, ${reached} requests ` +
            `reached the server${reached ? ` (${offlineRequests.join(' ')})` : ''}, ${fromNetwork} bytes from the network; the run scored ${best}; the ` +
            `leaderboard API ${apiOffline} offline, ${apiOnline} online (${apiAtServer} at the server)`);
    } catch (e) {
      await context.setOffline(false);
      networkOff = false;
      check('offline, a reload starts the game from its offline copy and a run plays', false,
            e.message.split('\n')[0]);
    }

    // 12. A new build served later: the launch that finds it still runs the version it started
    // with, and the next launch runs the new one.
    try {
      const html = readFileSync(join(servedDir, 'index.html'), 'utf8')
        .replace('<head>', '<head>\n<meta name="sb-test-build" content="2">');
      writeFileSync(join(servedDir, 'index.html'), html);
      const finish = spawnSync('/usr/bin/python3', [join(kToolsDir, 'finish_page.py'), servedDir,
                                                    join(kToolsDir, '..', '..', 'engine', 'web')], { encoding: 'utf8' });
      if (finish.status !== 0) throw new Error(`finish_page.py: ${finish.stderr}`);
      const version = /VERSION = '([0-9a-f]+)'/.exec(readFileSync(join(servedDir, 'sw.js'), 'utf8'))[1];
      const build = () => page.evaluate(() => {
        const m = document.querySelector('meta[name=sb-test-build]');
        return m ? m.content : '1';
      });
      await load(page, url, true);
      const first = await build();
      await pollPage(page, async (v) => {
        const keys = await caches.keys();
        return keys.length === 1 && keys[0] === 'switchback-' + v;
      }, version, 30000, 'the new build in the store');
      const during = await build();
      await load(page, url, true);
      const next = await build();
      check('a new build served later is taken on the next launch, not during one',
            first === '1' && during === '1' && next === '2',
            `build ${first} on the launch that found build 2 (still ${during} once it was stored), ` +
            `build ${next} on the next launch; the store holds ${JSON.stringify(await workerCaches(page))}`);
    } catch (e) {
      check('a new build served later is taken on the next launch, not during one', false, e.message.split('\n')[0]);
    }
  }

  // 13. A phone with a notch and a home indicator (safe-area insets emulated), its vibration
  // watched: no button or text inside the insets on the menu, its popups, the run's top bar and
  // the pause popup, nor the banner; a haptic tap reaches the vibration with "Vibrate" 1 and not
  // with 0; the screen wake lock is held during the run, let go while the page is hidden (which
  // stops the run's time) and on pause.
  {
    // A profile of its own, not a private window (where Chromium would install nothing).
    const profile = mkdtempSync(join(tmpdir(), 'switchback-profile-'));
    const phone = await chromium.launchPersistentContext(profile, {
      executablePath: browserPath, args: kBrowserArgs,
      viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    });
    await phone.grantPermissions(['screen-wake-lock']).catch(() => {});
    await phone.addInitScript(() => {
      window.sbVibrations = [];
      const vibrate = typeof navigator.vibrate === 'function' ? navigator.vibrate.bind(navigator) : null;
      navigator.vibrate = (pattern) => {
        window.sbVibrations.push(pattern);
        return vibrate ? vibrate(pattern) : true;
      };
    });
    const p = await phone.newPage();
    watch(p);
    const insets = { top: 47, bottom: 34, left: 0, right: 0 };  // CSS pixels: 141 and 102 device pixels
    try {
      const cdp = await phone.newCDPSession(p);
      await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
      await load(p, url);
      await p.waitForFunction(() => JSON.parse(Module.UTF8ToString(Module._sb_web_layout())).safeArea[1] > 0,
                              null, { timeout: 10000 });
      await p.waitForTimeout(600);  // the menu's show animation
      // Installable: Chromium's installability check finds nothing missing, the manifest parses
      // with the fields a phone's home screen reads, and its icons load at their sizes.
      try {
        const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
        const manifest = await cdp.send('Page.getAppManifest');
        const m = JSON.parse(manifest.data || '{}');
        const icons = await p.evaluate((list) => Promise.all(list.map((i) => new Promise((resolve) => {
          const img = new Image();
          img.onload = () => resolve(`${i.src} ${img.naturalWidth}x${img.naturalHeight} ${i.purpose}`);
          img.onerror = () => resolve(`${i.src} failed`);
          img.src = i.src;
        }))), m.icons || []);
        const want = ['icon-192.png 192x192 any', 'icon-512.png 512x512 any', 'icon-maskable-512.png 512x512 maskable'];
        check('Chromium finds the page installable, its manifest parses and its icons load',
              installabilityErrors.length === 0 && manifest.errors.length === 0 && m.display === 'standalone' &&
                m.orientation === 'portrait' && m.short_name && m.background_color === '#2f6f8f' &&
                want.every((w) => icons.includes(w)),
              `installability errors ${JSON.stringify(installabilityErrors.map((e) => e.errorId))}, manifest ` +
              `errors ${manifest.errors.length}: "${m.name}", ${m.display}, ${m.orientation}, ` +
              `background ${m.background_color}; icons ${icons.join(', ')}`);
      } catch (e) {
        check('Chromium finds the page installable, its manifest parses and its icons load', false,
              e.message.split('\n')[0]);
      }

      const seen = [];
      const look = async (where, shot) => {
        const l = await layout(p);
        seen.push({ where, bad: inInsets(l, 1170, 2532), l });
        if (shot) writeFileSync(join(shotDir, shot), await p.screenshot());
      };
      await look('menu', 'web-safe-area-menu.png');
      for (const name of ['ButtonSetting', 'ButtonCredit']) {
        await tapButton(p, name);
        await p.waitForTimeout(500);
        await look(name.replace('Button', '').toLowerCase() + ' popup');
        await p.keyboard.press('Escape');
        await p.waitForTimeout(500);
      }
      const before = await p.evaluate(() => window.sbVibrations.length);
      await p.touchscreen.tap(kTap.x, kTap.y);  // starts the run: a light haptic tap
      await p.waitForTimeout(700);
      const vibrated = (await p.evaluate(() => window.sbVibrations.length)) - before;
      await look('run', 'web-safe-area-run.png');
      const held = await p.evaluate(() => Module.sbWakeLockHeld());
      // Hidden (another app in front, the phone locked): the run's time stands still, the lock goes.
      const hide = (hidden) => p.evaluate((h) => {
        Object.defineProperty(document, 'hidden', { configurable: true, get: () => h });
        Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => (h ? 'hidden' : 'visible') });
        document.dispatchEvent(new Event('visibilitychange'));
      }, hidden);
      await hide(true);
      await p.waitForTimeout(100);
      const f0 = (await stats(p)).frames;
      await p.waitForTimeout(400);
      const f1 = (await stats(p)).frames;
      const heldHidden = await p.evaluate(() => Module.sbWakeLockHeld());
      await hide(false);
      await p.waitForTimeout(300);
      const f2 = (await stats(p)).frames;
      const heldBack = await p.evaluate(() => Module.sbWakeLockHeld());
      await p.keyboard.press('Escape');  // the pause popup
      await p.waitForTimeout(600);
      await look('pause popup', 'web-safe-area-pause.png');
      const heldPaused = await p.evaluate(() => Module.sbWakeLockHeld());
      const l = seen[0].l;
      const bad = seen.filter((s) => s.bad.length);
      check('with a notch and a home indicator, no button or text lies inside them',
            l.safeArea[1] === 141 && l.safeArea[3] === 2532 - 141 - 102 && bad.length === 0 && l.banner !== null,
            `safe area ${JSON.stringify(l.safeArea)} of 1170x2532; ` +
            seen.map((s) => `${s.where}: ${s.l.buttons.length} buttons, ${s.l.texts.length} texts` +
                            (s.bad.length ? ` (inside the insets: ${s.bad.join(', ')})` : '')).join('; ') +
            `; banner ${JSON.stringify(l.banner)}; screenshots web-safe-area-*.png in ${shotDir}`);
      check('the screen wake lock is held during a run and let go while hidden and on pause',
            held && !heldHidden && heldBack && !heldPaused && f1 === f0 && f2 > f1,
            `held during the run ${held}, while hidden ${heldHidden} (frames ${f0} -> ${f1} in 0.4 s), ` +
            `back in front ${heldBack} (frames -> ${f2}), on pause ${heldPaused}`);

      // "Vibrate" 0: the same tap does not reach the vibration. (The same reload finds a log past
      // its limit, which moves aside, so the database keeps at most two logs' worth.)
      const kBigLog = 1100000;
      await p.evaluate((n) => {
        FS.writeFile('/data/prefs.json', '{"Vibrate": 0}');
        FS.writeFile('/data/switchback.log', 'x'.repeat(n - 1) + '\n');
        Module.sbSyncData();
      }, kBigLog);
      await waitStored(p);
      await load(p, url, true);
      const logs = await p.evaluate(() => ['/data/switchback.log', '/data/switchback.log.1'].map((f) => {
        try {
          return FS.stat(f).size;
        } catch (e) {
          return -1;
        }
      }));
      check('a log past its limit moves aside when the page starts, and a new one begins',
            logs[1] === kBigLog && logs[0] >= 0 && logs[0] < 64 * 1024,
            `after the reload: switchback.log ${logs[0]} bytes, switchback.log.1 ${logs[1]} bytes`);
      await p.waitForTimeout(300);
      const off = await p.evaluate(() => window.sbVibrations.length);
      await p.touchscreen.tap(kTap.x, kTap.y);
      await p.waitForTimeout(700);
      const offAfter = await p.evaluate(() => window.sbVibrations.length);
      check('a haptic tap reaches navigator.vibrate with "Vibrate" 1 and not with 0',
            vibrated >= 1 && offAfter === off,
            `starting a run vibrated ${vibrated} time(s) with "Vibrate" 1, ${offAfter - off} with 0`);
      await cdp.detach();
    } catch (e) {
      if (process.env.SB_WEB_VERBOSE) console.log(e.stack);
      check('with a notch and a home indicator, no button or text lies inside them', false, e.message.split('\n')[0]);
    }
    await phone.close();
    rmSync(profile, { recursive: true, force: true });
  }
  check('the console shows no errors', errors.length === 0, errors.slice(0, 5).join(' | '));
} finally {
  await browser.close();
  server.close();
  rmSync(servedDir, { recursive: true, force: true });
}

if (figures.transferBytes !== undefined) {
  const times = (key) => {
    const v = (figures.firstFrameMs || []).map((t) => t[key]).sort((a, b) => a - b);
    return `${v.map((t) => t.toFixed(0)).join(', ')} ms (median ${v.length ? v[v.length >> 1].toFixed(0) : '-'})`;
  };
  console.log(`web figures: ${(figures.transferBytes / 1e6).toFixed(2)} MB transferred (gzip); ` +
              (figures.firstVisitBytes !== undefined
                ? `first visit with the offline copy ${(figures.firstVisitBytes / 1e6).toFixed(3)} MB of bodies from ` +
                  `the server in ${figures.firstVisitRequests} requests; ` : '') +
              (figures.offlineBytes !== undefined ? `offline start ${figures.offlineBytes} bytes from the network; ` : '') +
              `after navigation: first frame ${times('first')}, first interactive screen ${times('interactive')}; ` +
              (figures.frame ? `frame interval median ${figures.frame.medianMs.toFixed(1)} ms, ` +
                               `90th percentile ${figures.frame.p90Ms.toFixed(1)} ms; ` : '') +
              `world step median ${figures.stepMsMedian ?? '-'} ms`);
}
const failed = results.filter((r) => !r.ok).length;
console.log(`web browser test: ${results.length - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
