// Tarvolin's page with a real screen reader (node screen_reader.mjs, under with_xvfb.sh and
// dbus-run-session, with HOME and the XDG folders of the build's own): Debian's Orca with its
// defaults, on the session's accessibility bus, speaking through speech-dispatcher and
// espeak-ng (into libao's null output: what is spoken stands in Orca's debug log), in Debian's
// chromium shown on the X display, driven by real X key events (xdotool). The walk: the menu,
// both calculators to 4700 Ohm 5 % by the rings' own controls, F1 and its box, the help screen,
// Beenden. Every key must reach the program; each ring step must be heard naming the changed
// ring first, in at most MAX_STEP_SPEECH_S of speech (espeak-ng's own length of the words); no
// sentence twice for one key; the value, the box, the help card and the end heard.
//   TARVOLIN_WEB_DIR  the built page (build/web)
//   TARVOLIN_WEB_OUT  Orca's, speech-dispatcher's and the browser's folders and logs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { appendFileSync, cpSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { close_browser, launch } from './browsers.mjs';
import { serve } from './serve.mjs';

const MAX_STEP_SPEECH_S = 8;
// A key every KEY_PAUSE_MS, as a pupil who presses on: Orca cuts what it says at each key.
const KEY_PAUSE_MS = 900;
const out = join(process.env.TARVOLIN_WEB_OUT, 'screen-reader');
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });
const home = process.env.HOME;
for (const dir of ['XDG_CONFIG_HOME', 'XDG_CACHE_HOME', 'XDG_DATA_HOME', 'XDG_RUNTIME_DIR'])
  mkdirSync(process.env[dir], { recursive: true, mode: 0o700 });
// Orca speaks German where the machine has the German locale (its own words in English
// otherwise; the page's are German either way); Chromium builds its accessibility tree from the
// start.
const german = /^de_DE\.utf-?8$/im.test(execFileSync('locale', ['-a']).toString());
Object.assign(process.env, { LANG: german ? 'de_DE.UTF-8' : 'C.UTF-8', LANGUAGE: 'de', ACCESSIBILITY_ENABLED: '1' });
const log_file = join(out, 'orca-debug.log');
// speech-dispatcher as Debian configures it, its sound to libao's null output.
const speechd_conf = join(process.env.XDG_CONFIG_HOME, 'speech-dispatcher');
rmSync(speechd_conf, { recursive: true, force: true });
cpSync('/etc/speech-dispatcher', speechd_conf, { recursive: true });
appendFileSync(join(speechd_conf, 'speechd.conf'), `AudioOutputMethod "libao"\nLogDir "${join(out, 'speech-dispatcher')}"\n`);
writeFileSync(join(home, '.libao'), 'default_driver=null\n');

// Orca's speech as [time in s, text], from its debug log.
function speech() {
  if (!existsSync(log_file)) return [];
  return readFileSync(log_file, 'latin1').split('\n').flatMap((line) => {
    const m = /^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)' ?\{/.exec(line);
    return m ? [[m[1] * 3600 + m[2] * 60 + Number(m[3]), Buffer.from(m[4], 'latin1').toString('utf8')]] : [];
  });
}

// How long espeak-ng takes to say `text` in German, in seconds (its WAV: 22050 Hz, 16 bits).
function spoken_seconds(text) {
  const wav = execFileSync('espeak-ng', ['-v', 'de', '--stdout', text], { maxBuffer: 1 << 26 });
  return (wav.length - 44) / (22050 * 2);
}

function exited(child) {
  return child.exitCode !== null || child.signalCode !== null ? Promise.resolve()
    : new Promise((resolve) => child.once('exit', resolve));
}

// Orca, started once the last one is gone; a start that does not speak within 20 s is tried
// once more (Orca at times hangs at its start on the accessibility bus).
async function start_orca() {
  for (let attempt = 1; ; attempt++) {
    rmSync(log_file, { force: true });
    const orca = spawn('orca', ['--debug-file', log_file], { stdio: 'ignore' });
    const end = Date.now() + 20000;
    while (Date.now() < end && !speech().length) await sleep(200);
    if (speech().length) return orca;
    orca.kill('SIGKILL');
    await exited(orca);
    if (attempt === 2) throw new Error('Orca did not start twice');
  }
}

test('the walk with Orca', { timeout: 240000 }, async () => {
  const speechd = spawn('speech-dispatcher', ['-s', '-t', '0', '-C', speechd_conf], { stdio: 'ignore' });
  let orca, browser, server;
  try {
    await sleep(500);
    orca = await start_orca();
    server = await serve(process.env.TARVOLIN_WEB_DIR);
    browser = await launch('chromium', out, {
      shown: true,
      extra: ['--force-renderer-accessibility', '--lang=de', '--no-proxy-server', '--window-size=1000,740', '--window-position=0,0', server.url],
    });
    const tab = await (await browser.waitForTarget((t) => t.url() === server.url)).page();
    const window = execFileSync('xdotool', ['search', '--sync', '--class', 'chromium']).toString().trim().split('\n').pop();
    execFileSync('xdotool', ['windowfocus', '--sync', window]);
    const state = () => tab.evaluate(() => document.documentElement.dataset.state);
    for (let i = 0; i < 300 && (await state()) !== 'running'; i++) await sleep(100);
    await sleep(3000);
    // Orca's log is written late at times: its speech is told to the keys by its times of day.
    const now = () => { const d = new Date(); return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000; };
    const opened = now();
    // The keys, each with what it is: a ring's step (its ring), or another key.
    const keys = [];
    const key = (name, ring = 0) => keys.push({ name, ring });
    const calculator = (strokes) => strokes.forEach((n, ring) => {
      if (ring > 0) key('Tab');
      for (let i = 0; i < n; i++) key('Up', ring + 1);
    });
    key('Down'); key('Up'); key('Return');
    calculator([3, 7, 4, 1]);
    key('F1'); key('Return'); key('Escape');
    key('Down'); key('Return');
    calculator([3, 7, 0, 3, 1]);
    key('Escape');
    key('Down'); key('Return'); key('Escape');
    key('Down'); key('Return');
    const marks = [];
    for (const k of keys) {
      marks.push(now());
      execFileSync('xdotool', ['key', '--delay', '80', k.name]);
      await sleep(KEY_PAUSE_MS);
    }
    // Orca's log comes late at times: the end is waited for, up to 10 s.
    for (let i = 0; i < 50 && !speech().some(([, text]) => text.includes('Tarvolin wurde beendet')); i++) await sleep(200);
    const all = speech();
    writeFileSync(join(out, 'speech.txt'), all.map(([t, s]) => `${t.toFixed(2)} ${s}`).join('\n') + '\n');
    marks.push(Infinity);
    assert.equal(await state(), 'ended', 'the walk ended the program: every key reached it');
    // Orca's echo of the key itself and its mode changes are its own, not the page's.
    const ours = (text) => !/ $/.test(text) && !/^(Fokus-Modus|Stöbern-Modus|Focus mode|Browse mode)$/.test(text);
    const heard = (i) => all.filter(([t, text]) => t >= marks[i] && t < marks[i + 1] && ours(text)).map(([, text]) => text);
    const opening = all.filter(([t]) => t < opened).map(([, text]) => text);
    assert.ok(opening.some((text) => /Tarvolin – Farbcode-Rechner/.test(text)), `the page's name at the opening: ${opening}`);
    assert.equal(opening.filter((text) => text === 'Tarvolin 4 Ringe.').length, 1, `the menu's selection once at the opening: ${opening}`);
    keys.forEach((k, i) => {
      const said = heard(i);
      const sentences = said.join(' ').split(/(?<=\.) /);
      assert.equal(new Set(sentences).size, sentences.length, `a sentence twice after key ${i + 1} (${k.name}): ${said}`);
      if (!k.ring) return;
      assert.match(said[0] ?? '', new RegExp(`^Ring ${k.ring}, `), `key ${i + 1} steps ring ${k.ring}, heard: ${said}`);
      const seconds = spoken_seconds(said.join(' '));
      assert.ok(seconds <= MAX_STEP_SPEECH_S, `key ${i + 1}: ${seconds.toFixed(1)} s of speech: ${said}`);
    });
    const everything = all.map(([, text]) => text).join('\n');
    assert.equal(everything.split('R = 4700 Ohm, 5 Prozent').length - 1 >= 2, true, 'the value in both calculators');
    assert.match(everything, /Aendern der Ringe mit den Tasten 1,2,3,4 bzw\. Q,W,E,R/, 'the box of F1');
    assert.equal(everything.split('Hilfe: Farbcode für Widerstände').length - 1, 1, 'the help card once');
    assert.equal(everything.split('Tarvolin wurde beendet').length - 1, 1, 'the end once');
  } finally {
    await close_browser(browser);
    await server?.close();
    if (orca) {
      orca.kill();
      await Promise.race([exited(orca), sleep(15000)]);
      orca.kill('SIGKILL');
    }
    speechd.kill('SIGKILL');
    await exited(speechd);
  }
});
