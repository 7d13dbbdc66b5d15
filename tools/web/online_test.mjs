// Plays the web page served by the leaderboard server against that server: starts a Redis of its
// own (a temporary folder, a free loopback port) and switchback-server with --web PAGE_DIR, opens
// the page's ?leaderboard address in headless Chromium as a phone, plays a run to its end with
// taps, reloads, and checks that the server counted the run (the player's best on the board's top
// list, as the page scored it). Stops both processes in every outcome. Skips, saying why, when the
// server binary, redis-server or the browser is missing.
//   node tools/web/online_test.mjs PAGE_DIR [SERVER_BINARY]
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { check, results } from './checks.mjs';

const pageDir = process.argv[2];
if (!pageDir) {
  console.error('usage: node online_test.mjs PAGE_DIR [SERVER_BINARY]');
  process.exit(2);
}
const root = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
const serverBin = process.argv[3] || join(root, 'build', 'release', 'server', 'switchback-server');
const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
const kTap = { x: 195, y: 560 };  // the play area, as in browser_test.mjs
const kBoard = 'Kq7TzX2mWbR9pLc4Vd';  // the server's default board, the game's one board

if (!existsSync(serverBin)) {
  console.log(`web online test skipped: no server binary at ${serverBin} (build the release preset)`);
  process.exit(0);
}
if (spawnSync('redis-server', ['--version']).status !== 0) {
  console.log('web online test skipped: redis-server is not installed');
  process.exit(0);
}

const freePort = () => new Promise((resolve, reject) => {
  const s = createServer();
  s.once('error', reject);
  s.listen(0, '127.0.0.1', () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Resolves with the first match of `re` in the process's output, rejects when it exits first.
const waitOutput = (proc, re, ms, what) => new Promise((resolve, reject) => {
  let out = '';
  const timer = setTimeout(() => reject(new Error(`${what} did not start in ${ms} ms: ${out.slice(-300)}`)), ms);
  const take = (d) => {
    out += d;
    const m = re.exec(out);
    if (m) {
      clearTimeout(timer);
      resolve(m);
    }
  };
  proc.stdout.on('data', take);
  proc.stderr.on('data', take);
  proc.once('exit', (code) => {
    clearTimeout(timer);
    reject(new Error(`${what} exited (${code}): ${out.slice(-300)}`));
  });
});
// The server's log, shown when the check fails.
let serverLog = '';
const stopProcess = async (proc) => {
  if (!proc || proc.exitCode !== null || proc.signalCode !== null) return;
  const gone = new Promise((r) => proc.once('exit', r));
  process.kill(proc.pid, 'SIGTERM');
  await Promise.race([gone, sleep(3000)]);
  if (proc.exitCode === null && proc.signalCode === null) process.kill(proc.pid, 'SIGKILL');
};

const errors = [];
// The page's online client's lines (registration, refused scores), shown when the check fails.
const clientLog = [];

const dataDir = mkdtempSync(join(tmpdir(), 'switchback-redis-'));
let redis;
let server;
let browser;
const started = Date.now();
const name = 'the page served by the server plays a run, and after a reload the run is on the board';
try {
  const redisPort = await freePort();
  redis = spawn('redis-server', ['--port', String(redisPort), '--bind', '127.0.0.1', '--save', '',
                                 '--appendonly', 'yes', '--appendfsync', 'always', '--dir', dataDir,
                                 '--protected-mode', 'no'], { stdio: ['ignore', 'pipe', 'pipe'] });
  await waitOutput(redis, /Ready to accept connections/, 10000, 'redis-server');
  server = spawn(serverBin, ['--listen', '127.0.0.1:0', '--redis', `127.0.0.1:${redisPort}`, '--web', pageDir],
                 { stdio: ['ignore', 'pipe', 'pipe'] });
  server.stderr.on('data', (d) => { serverLog += d; });
  const address = (await waitOutput(server, /^listening on (\S+)/m, 10000, 'switchback-server'))[1];
  const api = async (path) => {
    const r = await fetch(address + path);
    return { status: r.status, body: await r.json() };
  };

  try {
    browser = await chromium.launch({ executablePath: browserPath,
      args: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist'] });
  } catch (e) {
    console.log(`web online test skipped: the browser does not start (${browserPath}): ${e.message.split('\n')[0]}`);
    process.exitCode = 0;
    throw Object.assign(new Error('skip'), { skip: true });
  }
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
  });
  const page = await context.newPage();
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
    if (/Leaderboard:/.test(m.text())) clientLog.push(m.text());
    if (process.env.SB_WEB_VERBOSE) console.log(`  console.${m.type()}: ${m.text()}`);
  });
  page.on('pageerror', (e) => errors.push(`exception: ${e.message}`));
  const interactive = () => page.waitForFunction(() => {
    if (!window.Module || !(Module.sbFirstFrameMs > 0)) return false;
    const s = JSON.parse(Module.UTF8ToString(Module._sb_web_stats()));
    return s.scene !== '' && s.scene !== 'Loading';
  }, null, { timeout: 60000 });
  const best = () => page.evaluate(() => JSON.parse(Module.UTF8ToString(Module._sb_web_prefs())).BEST || 0);

  await page.goto(`${address}/?leaderboard`);
  await interactive();
  // The page registers with the server first: its player file says who it is on the board.
  await page.waitForFunction(() => FS.analyzePath('/data/leaderboard-player.json').exists, null, { timeout: 15000 });
  const player = await page.evaluate(() => JSON.parse(FS.readFile('/data/leaderboard-player.json', { encoding: 'utf8' })).id);
  const before = await api(`/v1/boards/${kBoard}/top?n=100`);
  // A run as browser_test.mjs plays it: a tap starts it, one turns at once on the straight start,
  // then no more taps, and the runner leaves the track.
  await page.touchscreen.tap(kTap.x, kTap.y);
  await page.waitForTimeout(300);
  await page.touchscreen.tap(kTap.x, kTap.y);
  await page.waitForFunction(() => JSON.parse(Module.UTF8ToString(Module._sb_web_prefs())).BEST > 0, null,
                             { timeout: 30000 });
  const scored = await best();
  // The end screen follows the continue offer's countdown; the score goes out with the run's record.
  await page.waitForFunction(() => FS.analyzePath('/data/last-run.sbrun').exists, null, { timeout: 20000 });
  await page.waitForTimeout(500);
  await page.reload();
  await interactive();
  // The server replays the run before it counts it: poll the top list (up to 200 ms old).
  let entry;
  let top;
  for (const end = Date.now() + 15000; Date.now() < end;) {
    top = await api(`/v1/boards/${kBoard}/top?n=100`);
    entry = (top.body.entries || []).find((e) => e.id === player);
    if (entry) break;
    await sleep(300);
  }
  const mine = await api(`/v1/boards/${kBoard}/players/${player}`);
  check(name,
        before.status === 200 && !(before.body.entries || []).length && entry !== undefined &&
          entry.score === scored && mine.status === 200 && mine.body.score === scored && (await best()) === scored,
        `the page scored ${scored} as player ${player}; the board's top had ${(before.body.entries || []).length} ` +
        `entries before the run and ${top && top.body.entries ? top.body.entries.length : '-'} after the reload: ` +
        `${JSON.stringify(entry || null)}; players/${player} answered ${mine.status} ${JSON.stringify(mine.body)}`);
  check('the console shows no errors', errors.length === 0, errors.slice(0, 5).join(' | '));
} catch (e) {
  if (!e.skip) {
    if (process.env.SB_WEB_VERBOSE) console.log(e.stack);
    check(name, false, e.message.split('\n')[0]);
  }
} finally {
  if (browser) await browser.close();
  await stopProcess(server);
  await stopProcess(redis);
  rmSync(dataDir, { recursive: true, force: true });
}
const failed = results.filter((r) => !r.ok).length;
if (failed && clientLog.length) console.log(`the page's leaderboard lines:\n  ${clientLog.join('\n  ')}`);
if (failed && serverLog) console.log(`the server's log:\n${serverLog.slice(-2000)}`);

if (results.length) {
  console.log(`web online test: ${results.length - failed} passed, ${failed} failed ` +
              `(${((Date.now() - started) / 1000).toFixed(1)} s)`);
}
process.exit(failed ? 1 : 0);
