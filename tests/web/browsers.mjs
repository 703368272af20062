// Debian's chromium and firefox-esr, headless, driven through puppeteer-core. Each browser gets
// a fresh profile inside the given folder and runs with HOME there, so that nothing it writes
// (caches, settings, its certificate store) lands in the real home.
import { execFileSync } from 'node:child_process';
import { mkdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

// The browser's program: from TARVOLIN_CHROMIUM / TARVOLIN_FIREFOX, else found on PATH.
const BROWSERS = {
  chromium: { setting: 'TARVOLIN_CHROMIUM', program: 'chromium', protocol: 'cdp' },
  firefox: { setting: 'TARVOLIN_FIREFOX', program: 'firefox-esr', protocol: 'webDriverBiDi' },
};

// The network is closed here and in CI: nothing the browser would fetch of its own accord.
const CHROMIUM_ARGS = [
  '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-default-apps',
  '--disable-features=Translate,MediaRouter,OptimizationHints',
];

export function executable(name) {
  const browser = BROWSERS[name];
  const path = process.env[browser.setting] ||
    execFileSync('sh', ['-c', `command -v ${browser.program} || true`]).toString().trim();
  if (!path) throw new Error(`${browser.program} not found on PATH (or set ${browser.setting})`);
  return path;
}

// What the browser's program says of its version (Debian's chromium wrapper talks on stderr).
export function browser_version(name) {
  return execFileSync(executable(name), ['--version'], { stdio: ['ignore', 'pipe', 'ignore'] })
    .toString().trim().split('\n').pop();
}

// Launches the browser with a fresh profile in folder/NAME-profile, HOME folder/NAME-home.
// With `shown`, in a window on the display (for a screen reader, which reads the window's
// accessibility tree), with `extra` arguments.
export async function launch(name, folder, { shown = false, extra = [] } = {}) {
  const profile = join(folder, `${name}-profile`);
  const home = join(folder, `${name}-home`);
  rmSync(profile, { recursive: true, force: true });
  rmSync(home, { recursive: true, force: true });
  mkdirSync(profile, { recursive: true });
  if (name === 'chromium') {
    // Chromium offers no translation of the German page (its prompt would take a screen
    // reader's attention).
    mkdirSync(join(profile, 'Default'));
    writeFileSync(join(profile, 'Default', 'Preferences'), JSON.stringify({ translate: { enabled: false } }));
  }
  mkdirSync(home, { recursive: true });
  const env = {
    ...process.env, HOME: home, XDG_CONFIG_HOME: join(home, '.config'),
    XDG_CACHE_HOME: join(home, '.cache'), XDG_DATA_HOME: join(home, '.local/share'),
  };
  const args = [...extra];
  if (name === 'chromium') {
    args.push(...CHROMIUM_ARGS);
    // Chromium refuses to run as root with its sandbox.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
  }
  return puppeteer.launch({
    browser: name === 'chromium' ? 'chrome' : 'firefox',
    protocol: BROWSERS[name].protocol,
    executablePath: executable(name),
    headless: !shown,
    userDataDir: profile,
    args,
    env,
    defaultViewport: null,
  });
}

// Closes the browser; one that does not end within 10 s is killed.
export async function close_browser(browser) {
  if (!browser) return;
  const closed = browser.close().then(() => true, () => false);
  const timeout = new Promise((resolve) => setTimeout(resolve, 10000, false));
  if (!(await Promise.race([closed, timeout]))) browser.process()?.kill('SIGKILL');
}
