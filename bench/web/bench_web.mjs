// bench_web.mjs BUILD_DIR [idle]: Tarvolin's page in Debian's chromium and firefox-esr, headless, beside
// the native program and a bare Allegro page of the same toolchain and layer (bare_program.cpp):
// the bytes a first visit downloads (gzip, and brotli from the copies that make web writes),
// page load to the first frame, each screen's frame rate and the main thread's share of a core,
// against the native bench's frame cost (BUILD_DIR/bench-frames.json, written by bench_frames in
// the same run); in Chromium with its CPU throttled CPU_THROTTLE times (a low-end Chromebook), the
// main thread's share of an untouched menu, calculator and help screen and the time from a
// ring's key to the frame that shows it, for this page and, where TARVOLIN_BENCH_BEFORE names
// the build folder of another tree (the main branch's, built beside it), for that page in the
// same run; then Lighthouse's mobile scores of the page behind nginx with those copies.
import { copyFileSync, existsSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { gzipSync } from 'node:zlib';
import { browser_version, close_browser, launch } from '../../tests/web/browsers.mjs';
import { audit } from '../../tests/web/lighthouse.mjs';
import { serve } from '../../tests/web/serve.mjs';
import { hold_key, wait_for_state } from '../../tests/web/page.mjs';

const build = process.argv[2];
const page_dir = join(build, 'web');
const bare_program_dir = join(build, 'web-build/program/bench-web');
const native_json = join(build, 'bench-frames.json');
const out = join(build, 'bench-web');
const LOADS = 9;
const MEASURE_MS = 2000;
const SETTLE_MS = 500;
const CLOCK_TICKS = 100; // USER_HZ of /proc/PID/stat on Linux
const GOAL_GZIP_KB = 250;
const GOAL_FIRST_FRAME_RATIO = 1.2;
const GOAL_LIGHTHOUSE_PERFORMANCE = 90;
const CPU_THROTTLE = 4;
const GOAL_IDLE_SHARE = 0.02;
const IDLE_SETTLE_MS = 3000;
const IDLE_MEASURE_MS = 8000;
const KEY_STROKES = 8;
// The first ring's centre on the calculator, whose colour a stroke of its key changes.
const RING_PIXEL = (240 * 640 + 192) * 4;
// The views of the idle part: a whole scale, where the browser enlarges the canvas, and a
// fractional fit, where the page draws the canvas's device pixels itself.
const IDLE_VIEWS = [
  { width: 1920, height: 1200, deviceScaleFactor: 1 },
  { width: 1280, height: 900, deviceScaleFactor: 1 },
];
// The keys from the menu to each screen, in order; each list starts from the screen before.
const SCREENS = [
  { name: 'menu', keys: [] },
  { name: 'ring_4', keys: ['Enter'] },
  { name: 'ring_5', keys: ['Escape', 'ArrowDown', 'Enter'] },
  { name: 'help', keys: ['Escape', 'ArrowDown', 'Enter'] },
];

// The bare page: the page's own files around the bare program in the program's place, with the
// program's data, which the page fetches before it starts a program.
function make_bare_page() {
  const dir = join(out, 'bare-page');
  rmSync(dir, { recursive: true, force: true });
  mkdirSync(dir, { recursive: true });
  for (const file of readdirSync(page_dir))
    if (!file.startsWith('tarvolin.') || file.startsWith('tarvolin.data'))
      copyFileSync(join(page_dir, file), join(dir, file));
  for (const file of ['tarvolin.js', 'tarvolin.wasm'])
    copyFileSync(join(bare_program_dir, file), join(dir, file));
  return dir;
}

// The size of a file, gzipped (-9, as a static host would send it) and as its brotli copy beside
// it (null without one: the bare program's files have none).
function file_size(path) {
  const bytes = readFileSync(path);
  return { raw: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length,
           brotli: existsSync(`${path}.br`) ? statSync(`${path}.br`).size : null };
}

// Every file that a first visit asked for and got, with its sizes.
function download_sizes(dir, requests) {
  const files = [...new Set(requests.map((r) => r.split('?')[0].replace(/\/$/, '/index.html')))];
  return files.filter((file) => existsSync(join(dir, file))).sort()
    .map((file) => ({ file: file.slice(1), ...file_size(join(dir, file)) }));
}

// Set up in each document before its scripts: the time of the first frame (the state turns
// "running" when it is on the canvas) and a count of the display's frames.
function bench_probe() {
  window.bench_probe = { first_frame: null, display_frames: 0 };
  new MutationObserver(() => {
    if (document.documentElement.dataset.state === 'running' && window.bench_probe.first_frame === null)
      window.bench_probe.first_frame = performance.now();
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
  const count = () => {
    window.bench_probe.display_frames++;
    requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
}

// Load to first frame, in a fresh context each time (no cache, no service worker yet).
async function first_frame_ms(browser, url) {
  const context = await browser.createBrowserContext();
  try {
    const page = await context.newPage();
    await page.evaluateOnNewDocument(bench_probe);
    await page.goto(url);
    await wait_for_state(page, 'running');
    return await page.evaluate(() => window.bench_probe.first_frame);
  } finally {
    await context.close();
  }
}

// CPU ticks of each descendant of pid: its main thread's and the whole process's.
function process_tree_ticks(root) {
  const parents = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = readFileSync(`/proc/${entry}/stat`, 'utf8').split(') ')[1].split(' ');
      parents.set(Number(entry), Number(fields[1]));
    } catch { /* gone meanwhile */ }
  }
  const ticks = new Map();
  for (const pid of parents.keys()) {
    let p = pid;
    while (p && p !== root) p = parents.get(p);
    if (p !== root) continue;
    try {
      const fields = readFileSync(`/proc/${pid}/task/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks.set(pid, Number(fields[11]) + Number(fields[12]));
    } catch { /* gone meanwhile */ }
  }
  return ticks;
}

// Over MEASURE_MS on the screen shown: the program's frames and the display's, and the busiest
// content process's main thread (the page's), in ticks.
async function measure_screen(browser, page) {
  const root = browser.process().pid;
  const counts = () => page.evaluate(() => [window.tarvolin_frames, window.bench_probe.display_frames]);
  const [frames0, display0] = await counts();
  const ticks0 = process_tree_ticks(root);
  const start = performance.now();
  await sleep(MEASURE_MS);
  const [frames1, display1] = await counts();
  const ticks1 = process_tree_ticks(root);
  const seconds = (performance.now() - start) / 1000;
  let main_ticks = 0;
  for (const [pid, t] of ticks1) main_ticks = Math.max(main_ticks, t - (ticks0.get(pid) ?? t));
  return {
    fps: (frames1 - frames0) / seconds,
    display_fps: (display1 - display0) / seconds,
    main_share: main_ticks / CLOCK_TICKS / seconds,
  };
}

function native_frame_us() {
  const report = JSON.parse(readFileSync(native_json, 'utf8'));
  const scale = { ns: 1e-3, us: 1, ms: 1e3 };
  return Object.fromEntries(report.benchmarks.map((b) => [b.name, b.real_time * scale[b.time_unit]]));
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => (bytes / 1024).toFixed(1);
const goal = (text, met) => console.log(`  goal: ${text}: ${met ? 'met' : 'NOT met'}`);
// One line of a table: the first cell left-aligned, the others right-aligned, in `widths`.
const row = (widths, cells) =>
  console.log('  ' + cells.map((c, i) => (i === 0 ? String(c).padEnd(widths[0]) : String(c).padStart(widths[i]))).join(' '));

function print_sizes(page_files, bare_files, single_file) {
  const total = (files, size) => files.reduce((sum, f) => sum + f[size], 0);
  const brotli = (f) => (f.brotli === null ? '-' : kb(f.brotli));
  const widths = [22, 10, 10, 10];
  console.log('  download of a first visit, KB gzip -9, brotli (the .br copies) and raw:');
  for (const f of page_files) row(widths, [f.file, kb(f.gzip), brotli(f), kb(f.raw)]);
  const page = { gzip: total(page_files, 'gzip'),
                 brotli: page_files.some((f) => f.brotli === null) ? null : total(page_files, 'brotli') };
  row(widths, ['page', kb(page.gzip), brotli(page), '']);
  row(widths, ['bare page', kb(total(bare_files, 'gzip')), '', '']);
  row(widths, ['page / bare page', (page.gzip / total(bare_files, 'gzip')).toFixed(2) + ' x', '', '']);
  row(widths, ['tarvolin.html (single)', kb(single_file.gzip), brotli(single_file), kb(single_file.raw)]);
  goal(`the whole page <= ${GOAL_GZIP_KB} KB gzip`, page.gzip / 1024 <= GOAL_GZIP_KB);
}

// Each category's score, with the audits that scored below full marks.
async function print_lighthouse() {
  const { scores, failed, version } = await audit(page_dir, join(out, 'lighthouse'));
  console.log(`\n== Lighthouse ${version}, mobile preset, the page behind nginx with its compressed copies`);
  for (const [category, score] of Object.entries(scores))
    console.log(`  ${category}: ${score}` + (failed[category].length ? ` (below full: ${failed[category].join(', ')})` : ''));
  goal(`performance >= ${GOAL_LIGHTHOUSE_PERFORMANCE}`, scores.performance >= GOAL_LIGHTHOUSE_PERFORMANCE);
}

function print_loads(page_loads, bare_loads) {
  const range = (v) => `${median(v).toFixed(0)} ms (${Math.min(...v).toFixed(0)}-${Math.max(...v).toFixed(0)})`;
  const ratio = median(page_loads) / median(bare_loads);
  console.log(`  load to first frame, median (range) of ${LOADS}: page ${range(page_loads)}, ` +
              `bare page ${range(bare_loads)}: ${ratio.toFixed(2)} x`);
  goal(`first frame <= ${GOAL_FIRST_FRAME_RATIO} x the bare page's`, ratio <= GOAL_FIRST_FRAME_RATIO);
}

// Per screen: the program's frame rate and the display's, the frame time, the main thread's
// share of a core and its time per frame, against the native frame cost. No screen presents
// faster than the display; an untouched one, as here, goes down to the idle wait's rate.
const SCREEN_WIDTHS = [7, 6, 12, 9, 12, 14, 16, 12];
const SCREEN_HEADINGS = ['screen', 'fps', 'display fps', 'frame ms', 'main thread', 'main ms/frame',
                         'native us/frame', 'main/native'];
function print_screen(name, m, native_us) {
  const main_ms = (m.main_share * 1000) / m.fps;
  row(SCREEN_WIDTHS, [name, m.fps.toFixed(1), m.display_fps.toFixed(1), (1000 / m.fps).toFixed(2),
                      `${(100 * m.main_share).toFixed(0)} %`, main_ms.toFixed(3), native_us.toFixed(1),
                      `${((main_ms * 1000) / native_us).toFixed(1)} x`]);
  goal(`${name} at most at the display's rate (paced; less while untouched)`, m.fps <= 1.05 * m.display_fps);
}

// The time at which each frame whose first ring's pixel differs from the last's is on the canvas
// (the page's drawing of it done), and of the last key's release.
function key_probe(ring_pixel) {
  window.bench_changes = [];
  window.addEventListener('keyup', () => { window.bench_key_up = performance.now(); }, true);
  let last = null;
  const hook = () => {
    const put = window.Module && window.Module.tarvolinPutScreen;
    if (!put || put.bench) return setTimeout(hook, 10);
    const probe = function (pixels) {
      const colour = pixels && pixels.slice(ring_pixel, ring_pixel + 3).join();
      const result = put.apply(this, arguments);
      if (pixels) {
        if (last !== null && colour !== last) window.bench_changes.push(performance.now());
        last = colour;
      }
      return result;
    };
    probe.bench = true;
    window.Module.tarvolinPutScreen = probe;
  };
  hook();
}

// The page's main thread busy over IDLE_MEASURE_MS, as its tasks' time (Chromium's TaskDuration,
// which counts the throttled time as the page spends it), by the wall clock.
async function main_thread_share(session) {
  const task_s = async () => (await session.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const t0 = await task_s();
  const start = performance.now();
  await sleep(IDLE_MEASURE_MS);
  return (await task_s() - t0) / ((performance.now() - start) / 1000);
}

// An untouched screen's main thread at CPU_THROTTLE x, and the key to frame of a ring's key in
// the untouched calculator (from the key's release, when the program acts, to the frame shown).
async function bench_idle(label, url, view) {
  const browser = await launch('chromium', join(out, 'idle'));
  try {
    const page = await browser.newPage();
    await page.setViewport(view);
    await page.evaluateOnNewDocument(bench_probe);
    await page.evaluateOnNewDocument(key_probe, RING_PIXEL);
    const session = await page.createCDPSession();
    await page.goto(url);
    await wait_for_state(page, 'running');
    await session.send('Performance.enable');
    await session.send('Emulation.setCPUThrottlingRate', { rate: CPU_THROTTLE });
    const shares = {};
    const key_ms = [];
    const keys = { menu: [], calculator: ['Enter'], help: ['Escape', 'ArrowDown', 'ArrowDown', 'Enter'] };
    for (const [screen, codes] of Object.entries(keys)) {
      for (const code of codes) await hold_key(page, 'chromium', code);
      await sleep(IDLE_SETTLE_MS);
      shares[screen] = await main_thread_share(session);
      if (screen !== 'calculator') continue;
      for (let i = 0; i < KEY_STROKES; i++) {
        const before = await page.evaluate(() => window.bench_changes.length);
        await page.keyboard.down('Digit1');
        await sleep(50);
        await page.keyboard.up('Digit1');
        await page.waitForFunction((n) => window.bench_changes.length > n, { timeout: 10000 }, before);
        key_ms.push(await page.evaluate(() => window.bench_changes.at(-1) - window.bench_key_up));
        await sleep(IDLE_SETTLE_MS);
      }
    }
    return { label, view: `${view.width} x ${view.height}`, shares, key_ms };
  } finally {
    await close_browser(browser);
  }
}

function print_idle(results) {
  console.log(`\n== Chromium, CPU throttled ${CPU_THROTTLE} x: untouched screens, key to frame`);
  const widths = [10, 12, 8, 12, 8, 22];
  row(widths, ['page', 'view', 'menu', 'calculator', 'help', 'key to frame, median ms']);
  for (const r of results)
    row(widths, [r.label, r.view, ...['menu', 'calculator', 'help'].map((s) => `${(100 * r.shares[s]).toFixed(1)} %`),
                 `${median(r.key_ms).toFixed(1)} (${Math.min(...r.key_ms).toFixed(0)}-${Math.max(...r.key_ms).toFixed(0)})`]);
  const now = results.filter((r) => r.label === 'this');
  goal(`each untouched screen <= ${100 * GOAL_IDLE_SHARE} % of the main thread`,
       now.every((r) => Object.values(r.shares).every((share) => share <= GOAL_IDLE_SHARE)));
  const before = results.filter((r) => r.label === 'before');
  if (before.length)
    goal('key to frame not slower than before', now.every((r, i) =>
      median(r.key_ms) <= 1.1 * median(before[i].key_ms) + 2));
}

async function bench_browser(name, page_server, bare_server, native) {
  const browser = await launch(name, out);
  try {
    console.log(`\n== ${browser_version(name)}`);
    const page_loads = [];
    const bare_loads = [];
    for (let i = 0; i < LOADS; i++) {
      bare_loads.push(await first_frame_ms(browser, bare_server.url));
      page_loads.push(await first_frame_ms(browser, page_server.url));
    }
    print_loads(page_loads, bare_loads);

    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(bench_probe);
    await page.goto(page_server.url);
    await wait_for_state(page, 'running');
    row(SCREEN_WIDTHS, SCREEN_HEADINGS);
    for (const screen of SCREENS) {
      for (const code of screen.keys) {
        await hold_key(page, name, code);
        await sleep(SETTLE_MS);
      }
      await sleep(SETTLE_MS);
      print_screen(screen.name, await measure_screen(browser, page), native[screen.name]);
    }
    await context.close();
  } finally {
    await close_browser(browser);
  }
}

// With `idle` after the build folder, the idle and key-to-frame part alone.
async function bench_idle_pages() {
  const idle = [];
  for (const [label, dir] of [['this', page_dir], ['before', process.env.TARVOLIN_BENCH_BEFORE && join(process.env.TARVOLIN_BENCH_BEFORE, 'web')]]) {
    if (!dir) continue;
    const server = await serve(dir);
    try {
      for (const view of IDLE_VIEWS)
        idle.push(await bench_idle(label, server.url, view));
    } finally {
      await server.close();
    }
  }
  print_idle(idle);
}

mkdirSync(out, { recursive: true });
if (process.argv[3] === 'idle') {
  await bench_idle_pages();
  process.exit(0);
}
const native = native_frame_us();
const page_server = await serve(page_dir);
const bare_dir = make_bare_page();
const bare_server = await serve(bare_dir);
try {
  for (const name of ['chromium', 'firefox']) {
    page_server.requests.length = 0;
    bare_server.requests.length = 0;
    await bench_browser(name, page_server, bare_server, native);
    if (name === 'chromium') {
      console.log('\n== Sizes');
      print_sizes(download_sizes(page_dir, page_server.requests),
                  download_sizes(bare_dir, bare_server.requests), file_size(join(page_dir, 'tarvolin.html')));
    }
  }
} finally {
  await page_server.close();
  await bare_server.close();
}
await bench_idle_pages();
await print_lighthouse();
