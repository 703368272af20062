// Tarvolin's page in one real browser, headless (node test_page.mjs chromium|firefox): the walk
// through every screen by keyboard and once more by touch, each screen compared pixel for pixel
// with the Linux program's; the single file from file://; the page offline after its first
// visit; a key held while the page loses focus.
//   TARVOLIN_WEB_DIR         the built page (build/web)
//   TARVOLIN_WEB_REFERENCES  the Linux program's pictures: menu.png, calculator-4.png, ...
//   TARVOLIN_WEB_OUT         the browser's profile and home, and pictures of failed comparisons
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { appendFileSync, copyFileSync, cpSync, mkdirSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from 'node:zlib';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { browser_version, close_browser, launch } from './browsers.mjs';
import { canvas_hash, read_png, screen_hash, screen_pixels } from './canvas.mjs';
import { serve } from './serve.mjs';
import { nginx } from './nginx.mjs';
import { get } from 'node:http';
import {
  HOLD_MS, canvas_centre, expect_message, expect_screen, hold, hold_key, key_value, page_status, pixel_at,
  wait_for, wait_for_frames, wait_for_state,
} from './page.mjs';

const browser_name = process.argv[2];
const web_dir = process.env.TARVOLIN_WEB_DIR;
const references_dir = process.env.TARVOLIN_WEB_REFERENCES;
const out = join(process.env.TARVOLIN_WEB_OUT, browser_name);
mkdirSync(out, { recursive: true });

const HELP_TEXT = {
  4: 'Aendern der Ringe mit den Tasten 1,2,3,4 bzw. Q,W,E,R',
  5: 'Aendern der Ringe mit den Tasten 1,2,3,4,5 bzw. Q,W,E,R,T',
};
const UP_KEYS = ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5'];
const DOWN_KEYS = ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT'];
// 4700 Ohm, 5 %: yellow, violet, red, gold with 4 rings; yellow, violet, black, brown, gold
// with 5. Per ring, how often its up key is pressed from the all-zero start, and the ring's
// centre column, whose colour each stroke changes.
const CALCULATORS = [
  { rings: 4, item: 0, strokes: [3, 7, 4, 1], centres: [192, 247, 307, 367], picture: 'calculator-4' },
  { rings: 5, item: 1, strokes: [3, 7, 0, 3, 1], centres: [190, 240, 290, 350, 410], picture: 'calculator-5' },
];
const RING_ROW = 240;
const PHONE_VIEW = { width: 390, height: 844, hasTouch: true, isMobile: true };

const references = {};
let browser;

before(async () => {
  for (const name of ['menu', 'calculator-4', 'calculator-5', 'help'])
    references[name] = read_png(join(references_dir, `${name}.png`));
  browser = await launch(browser_name, out);
  console.log(`# ${browser_version(browser_name)}`);
});

after(async () => {
  await close_browser(browser);
});

// A fresh tab for each test, so that none inherits another's focus or view; closed after the
// test, whatever its end.
// Any error that the page does not catch fails the test.
async function new_page(t, view = { width: 1280, height: 1000 }) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  t.after(async () => {
    await page.close();
    assert.deepEqual(errors, [], 'uncaught errors in the page');
  });
  await page.setViewport(view);
  return page;
}

async function open_page(page, url) {
  await page.goto(url);
  await wait_for_state(page, 'running');
  const status = await page_status(page);
  assert.equal(status.focus, 'listbox', "the menu's list box has the keyboard focus from the start");
}

// Input by keyboard, or by touch on the page's buttons, each held as hold() holds it.
const KEYBOARD = {
  press: (page, code) => hold_key(page, browser_name, code),
  click: (page, selector) => page.click(selector),
};
const TOUCH = {
  press: async (page, code) => {
    const button = await page.$(`#touch-keys button[data-code="${code}"]`);
    const box = await button?.boundingBox();
    assert.ok(box, `a visible touch button for ${code}`);
    let touch;
    await hold(page, async () => {
      touch = await page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
    }, () => touch.end());
  },
  click: (page, selector) => page.tap(selector),
};

// Presses `code` and waits until the canvas changes.
async function step(page, input, code) {
  const before = await screen_hash(page);
  await input.press(page, code);
  await wait_for(() => screen_hash(page), (h) => h !== before, () => `no new screen after ${code}`);
}

async function set_rings(page, input, calculator) {
  for (const [ring, strokes] of calculator.strokes.entries())
    for (let i = 0; i < strokes; i++) {
      const x = calculator.centres[ring];
      const before = (await pixel_at(page, x, RING_ROW)).join();
      await input.press(page, UP_KEYS[ring]);
      await wait_for(async () => (await pixel_at(page, x, RING_ROW)).join(), (c) => c !== before,
                     () => `ring ${ring + 1} kept its colour after ${UP_KEYS[ring]} (stroke ${i + 1})`);
    }
}

// The help message, dismissed; it does not come back by itself in the frames after.
async function expect_help_message(page, input, rings) {
  await expect_message(page, HELP_TEXT[rings], () => input.click(page, '#message-ok'));
  await wait_for_frames(page, (await page_status(page)).frames, 3);
  assert.equal((await page_status(page)).message, null, 'the message stays closed after OK');
}

async function hold_mouse_on_canvas(page) {
  const { x, y } = await canvas_centre(page);
  await page.mouse.move(x, y);
  await hold(page, () => page.mouse.down(), () => page.mouse.up());
}

// Menu, both calculators at 4700 Ohm 5 % with their messages, help, Beenden, a start again.
async function walk(page, input) {
  const expect = (name) => expect_screen(page, references[name], name, out);
  await expect('menu');
  for (const calculator of CALCULATORS) {
    if (calculator.item > 0) await step(page, input, 'ArrowDown');
    await step(page, input, 'Enter');
    await set_rings(page, input, calculator);
    await expect(calculator.picture);
    await input.press(page, 'F1');
    await expect_help_message(page, input, calculator.rings);
    if (input === KEYBOARD) {
      await hold_mouse_on_canvas(page);
      await expect_help_message(page, input, calculator.rings);
    }
    await expect(calculator.picture);
    await step(page, input, 'Escape');
    if (calculator.item === 0) await expect('menu');
  }
  await step(page, input, 'ArrowDown');
  await step(page, input, 'Enter');
  await expect('help');
  await step(page, input, 'Escape');
  await step(page, input, 'ArrowDown');
  // The document of this start: the ended state must be reached in it, not skipped by a start
  // again that nobody asked for.
  await page.evaluate(() => { window.walk_document = true; });
  await input.press(page, 'Enter');
  const ended = await wait_for(
    async () => ({ ...(await page_status(page)), same: await page.evaluate(() => window.walk_document === true) }),
    (s) => !s.same || (s.state === 'ended' && s.ended),
    (s) => `after Beenden: state "${s.state}", #ended ${s.ended ? 'shown' : 'hidden'}`);
  assert.ok(ended.same, 'the page started again by itself after Beenden, without a tap on #restart');
  await input.click(page, '#restart');
  await wait_for_state(page, 'running');
  await expect('menu');
}

describe(`the page in ${browser_name}`, () => {
  let server;
  before(async () => {
    server = await serve(web_dir);
  });
  after(async () => {
    await server?.close();
  });

  test('the walk by keyboard and mouse', async (t) => {
    const page = await new_page(t);
    await open_page(page, server.url);
    await walk(page, KEYBOARD);
  });

  test('the walk by touch on the buttons, in a phone-sized view', async (t) => {
    const page = await new_page(t, PHONE_VIEW);
    await open_page(page, server.url);
    const shown = await page.$eval('#touch-keys', (keys) => keys.getBoundingClientRect().height > 0);
    assert.ok(shown, 'the touch buttons are shown in a narrow view');
    await walk(page, TOUCH);
  });

  // The focus elsewhere on the page (its texts' links and buttons): a click into the canvas gives
  // the keys back to the program.
  test('a click into the canvas gives it the keyboard again', async (t) => {
    const page = await new_page(t);
    await open_page(page, server.url);
    await page.focus('footer summary');
    assert.notEqual((await page_status(page)).focus, 'screen');
    await page.click('#screen');
    assert.equal((await page_status(page)).focus, 'screen');
    await step(page, KEYBOARD, 'ArrowDown');
  });

  // What the screen shows, in words to be spoken, on demand ("Bild als Text", not live): after a
  // menu step, after 4700 Ohm 5 % in both calculators (the lines as the screen prints them, said
  // as words, the rings by their colours' names), on the help screen. The screen's controls: the
  // menu's items as a list box with its selection, each ring as a spin button stepped by its
  // arrows; what changed said once in the live region where the focus is not on the control that
  // says it. In Chromium also as the accessibility tree has them.
  const SCREEN_TEXTS = {
    menu: 'Menü: Tarvolin 5 Ringe ausgewählt (2 von 4: Tarvolin 4 Ringe, Tarvolin 5 Ringe, Hilfe, ' +
      'Beenden). Pfeil hoch und runter wählt, Enter startet.',
    4: 'Rechner mit 4 Ringen. Ring 1, erste Ziffer: gelb. Ring 2, zweite Ziffer: violett. ' +
      'Ring 3, Multiplikator: rot. Ring 4, Toleranz: gold. Ziffern = 4 7. Multiplikator: mal 100 Ohm. ' +
      'Toleranz: 5 Prozent. R = 4700 Ohm. R min = 4465 Ohm. R max = 4935 Ohm.',
    5: 'Rechner mit 5 Ringen. Ring 1, erste Ziffer: gelb. Ring 2, zweite Ziffer: violett. ' +
      'Ring 3, dritte Ziffer: schwarz. Ring 4, Multiplikator: braun. Ring 5, Toleranz: gold. ' +
      'Ziffern = 4 7 0. Multiplikator: mal 10 Ohm. Toleranz: 5 Prozent. R = 4700 Ohm. R min = 4465 Ohm. ' +
      'R max = 4935 Ohm.',
  };
  const RINGS_AT_4700 = {
    4: ['Ring 1, erste Ziffer: gelb', 'Ring 2, zweite Ziffer: violett', 'Ring 3, Multiplikator: rot', 'Ring 4, Toleranz: gold'],
    5: ['Ring 1, erste Ziffer: gelb', 'Ring 2, zweite Ziffer: violett', 'Ring 3, dritte Ziffer: schwarz',
        'Ring 4, Multiplikator: braun', 'Ring 5, Toleranz: gold'],
  };
  const screen_text = (page) => page.$eval('#screen-text', (e) => ({ text: e.textContent, live: e.getAttribute('aria-live') }));
  const expect_screen_text = (page, text) => wait_for(() => screen_text(page), (s) => s.text === text,
                                                      (s) => `screen text "${s.text}", expected "${text}"`);
  const controls = (page) => page.$eval('#controls', (c) => [...c.lastChild.querySelectorAll('[role=option], [role=spinbutton], button')]
    .map((e) => e.getAttribute('aria-valuetext') ?? `${e.textContent}${e.getAttribute('aria-selected') === 'true' ? ' *' : ''}`));
  const said = (page) => page.$eval('#said', (e) => e.textContent);
  // The names that the accessibility tree gives its nodes, joined.
  const ax_names = async (page) => {
    const session = await page.createCDPSession();
    const { nodes } = await session.send('Accessibility.getFullAXTree');
    await session.detach();
    return nodes.map((node) => `${node.role?.value}:${node.name?.value ?? ''}`);
  };
  test('the screen as text on demand, its controls, and what changed said once', async (t) => {
    const page = await new_page(t);
    await open_page(page, server.url);
    await expect_screen_text(page, SCREEN_TEXTS.menu.replace('5 Ringe ausgewählt (2', '4 Ringe ausgewählt (1'));
    assert.equal((await screen_text(page)).live, null, 'the screen text is not live');
    assert.deepEqual(await controls(page), ['Tarvolin 4 Ringe *', 'Tarvolin 5 Ringe', 'Hilfe', 'Beenden']);
    await step(page, KEYBOARD, 'ArrowDown');
    await expect_screen_text(page, SCREEN_TEXTS.menu);
    assert.deepEqual(await controls(page), ['Tarvolin 4 Ringe', 'Tarvolin 5 Ringe *', 'Hilfe', 'Beenden']);
    assert.equal(await said(page), '', 'the list box says its selection itself');
    await step(page, KEYBOARD, 'ArrowUp');
    for (const calculator of CALCULATORS) {
      if (calculator.item > 0) await step(page, KEYBOARD, 'ArrowDown');
      await step(page, KEYBOARD, 'Enter');
      assert.equal((await page_status(page)).focus, 'spinbutton', 'the first ring has the focus');
      // Its arrows step the ring as its keys do.
      await step(page, KEYBOARD, 'ArrowUp');
      await step(page, KEYBOARD, 'ArrowDown');
      // The rings' keys on the canvas: each step said in the live region, the ring first.
      await page.focus('#screen');
      await set_rings(page, KEYBOARD, calculator);
      await wait_for(() => said(page), (text) => text === `${RINGS_AT_4700[calculator.rings].at(-1)}. R = 4700 Ohm, 5 Prozent`,
                     (text) => `said "${text}"`, 900);
      await expect_screen(page, references[calculator.picture], `text-${calculator.picture}`, out);
      await expect_screen_text(page, SCREEN_TEXTS[calculator.rings]);
      assert.deepEqual(await controls(page), RINGS_AT_4700[calculator.rings].map((ring) => `${ring}. R = 4700 Ohm, 5 Prozent`));
      await step(page, KEYBOARD, 'Escape');
      await page.focus('#controls [role=listbox]');
    }
    await step(page, KEYBOARD, 'ArrowDown');
    await step(page, KEYBOARD, 'Enter');
    const help = await wait_for(() => screen_text(page), (s) => s.text.startsWith('Hilfe:'),
                                (s) => `screen text "${s.text}" on the help screen`);
    for (const part of [' grün: 5, mal 100 Kiloohm, 0,5 Prozent.', ' weiß: 9, mal 1 Gigaohm, keine.', ' Zurück (Escape).'])
      assert.ok(help.text.includes(part), `"${part}" in the help screen's text`);
    assert.deepEqual(await controls(page), ['Zurück (Escape)']);
    // Shown as a line on request, and then in the accessibility tree.
    const shown = () => page.$eval('#screen-text', (e) => e.getBoundingClientRect().width > 1);
    assert.equal(await shown(), false);
    await page.click('#screen-text-toggle');
    assert.equal(await shown(), true);
    if (browser_name === 'chromium')
      assert.ok((await ax_names(page)).some((name) => name.includes(help.text)), 'the text in the accessibility tree');
    // The way back, by a click on its control (a screen reader's action).
    await page.$eval('#controls button', (b) => b.click());
    await wait_for(() => screen_text(page), (s) => s.text.startsWith('Menü: Hilfe ausgewählt'),
                   (s) => `screen text "${s.text}" after the way back`);
  });

  // Each touch key answers a plain click (a switch, a screen reader's action) and Space or Enter
  // while it has the focus, stepping its ring; its name says what it does; the row is a group.
  const TOUCH_NAMES = {
    ArrowUp: 'Nach oben', ArrowDown: 'Nach unten', Enter: 'Enter: Auswählen', Escape: 'Esc: Zurück',
    F1: 'F1: Tastenhilfe',
    ...Object.fromEntries([1, 2, 3, 4, 5].map((i) => [`Digit${i}`, `${i}: Ring ${i}, nächste Farbe`])),
    ...Object.fromEntries(['Q', 'W', 'E', 'R', 'T'].map((k, i) => [`Key${k}`, `${k}: Ring ${i + 1}, vorige Farbe`])),
  };
  test('the touch keys by a plain click, Space and Enter', async (t) => {
    const page = await new_page(t, PHONE_VIEW);
    await open_page(page, server.url);
    const keys = await page.$eval('#touch-keys', (group) => ({
      role: group.getAttribute('role'), name: group.getAttribute('aria-label'),
      names: Object.fromEntries([...group.querySelectorAll('button')].map((b) => [b.dataset.code, b.getAttribute('aria-label')])),
    }));
    assert.deepEqual(keys, { role: 'group', name: 'Tasten zum Antippen', names: TOUCH_NAMES });
    if (browser_name === 'chromium') {
      const names = await ax_names(page);
      for (const name of ['group:Tasten zum Antippen', ...Object.values(TOUCH_NAMES).map((n) => `button:${n}`)])
        assert.ok(names.includes(name), `${name} in the accessibility tree`);
    }
    const plain_click = (code) => page.$eval(`#touch-keys button[data-code="${code}"]`, (b) => b.click());
    const keyed = (key) => async (code) => {
      await page.focus(`#touch-keys button[data-code="${code}"]`);
      await page.keyboard.press(key === 'Space' ? ' ' : key_value(browser_name, key));
    };
    const stroke_by = async (press, code, what) => {
      const before = await screen_hash(page);
      await press(code);
      await wait_for(() => screen_hash(page), (h) => h !== before, () => `no new screen after ${code} by ${what}`);
    };
    await stroke_by(plain_click, 'ArrowDown', 'a click');
    await stroke_by(keyed('Enter'), 'Enter', 'Enter');
    const calculator = CALCULATORS[1];
    for (const [ring, x] of calculator.centres.entries()) {
      const colour = async () => (await pixel_at(page, x, RING_ROW)).join();
      const start = await colour();
      await stroke_by(plain_click, UP_KEYS[ring], 'a click');
      assert.notEqual(await colour(), start, `ring ${ring + 1} stepped by a click`);
      await stroke_by(keyed('Space'), DOWN_KEYS[ring], 'Space');
      assert.equal(await colour(), start, `ring ${ring + 1} stepped back by Space`);
    }
    await stroke_by(keyed('Space'), 'Escape', 'Space');
    await expect_screen_text(page, SCREEN_TEXTS.menu);
  });

  // axe-core finds no violation on the page in the states that the tests walk through: the menu,
  // a calculator, its message box, the help screen with its text shown, the end.
  test('axe-core: no violation in any state of the page', { skip: browser_name !== 'chromium' && 'once, with chromium' }, async (t) => {
    const page = await new_page(t);
    await open_page(page, server.url);
    const axe_path = join(import.meta.dirname, '../../node_modules/axe-core/axe.min.js');
    const violations = async (state) => {
      await page.addScriptTag({ path: axe_path });
      const found = await page.evaluate(async () => (await window.axe.run(document)).violations
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
      assert.deepEqual(found, [], `axe-core in the ${state}`);
    };
    await violations('menu');
    await step(page, KEYBOARD, 'Enter');
    await violations('calculator');
    await KEYBOARD.press(page, 'F1');
    await wait_for_state(page, 'message');
    await violations('message box');
    await page.click('#message-ok');
    await wait_for_state(page, 'running');
    await step(page, KEYBOARD, 'Escape');
    await page.focus('#controls [role=listbox]');
    await step(page, KEYBOARD, 'ArrowDown');
    await step(page, KEYBOARD, 'ArrowDown');
    await step(page, KEYBOARD, 'Enter');
    await page.click('#screen-text-toggle');
    await violations('help screen');
    await page.focus('#controls button');
    await page.keyboard.press('Escape');
    await page.focus('#controls [role=listbox]');
    await step(page, KEYBOARD, 'ArrowDown');
    await KEYBOARD.press(page, 'Enter');
    await wait_for_state(page, 'ended');
    await violations('end');
  });

  // Each frame pixel a square of whole device pixels, also on a large and a HiDPI screen, at
  // least `scale` of them across in that view, the whole canvas inside it; and still on a device
  // pixel after the page has grown past the view (the licence note opened), which moves the
  // canvas without a resize. The canvas is measured as painted: after an animation frame, since
  // between a change of the view and the page's next frame the layout is the old view's.
  const VIEWS = [
    { width: 800, height: 700, deviceScaleFactor: 1, scale: 1 },
    { width: 1920, height: 1200, deviceScaleFactor: 1, scale: 2 },
    { width: 1280, height: 900, deviceScaleFactor: 2, scale: 3 },
    // A full-HD and a 1440p desktop: the lines beside the canvas give it a sharp 2.
    { width: 1920, height: 1080, deviceScaleFactor: 1, scale: 2 },
    { width: 2560, height: 1440, deviceScaleFactor: 1, scale: 2 },
  ];
  const painted_canvas = (page) => page.evaluate(async () => {
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const canvas = document.getElementById('screen');
    const box = canvas.getBoundingClientRect();
    return {
      across: (box.width * devicePixelRatio) / 640, down: (box.height * devicePixelRatio) / 480,
      width: canvas.width, height: canvas.height,
      left: box.left * devicePixelRatio, top: box.top * devicePixelRatio,
      inside: box.left >= 0 && box.right <= innerWidth && box.top >= 0 && box.bottom <= innerHeight,
      rendering: getComputedStyle(canvas).imageRendering,
    };
  });
  test('the canvas at a whole scale with sharp pixels', async (t) => {
    const page = await new_page(t);
    await open_page(page, server.url);
    for (const view of VIEWS) {
      await page.setViewport(view);
      const shown = await wait_for(() => painted_canvas(page), (s) => s.across >= view.scale,
                                   (s) => `scale ${s.across} in a ${view.width} x ${view.height} view`);
      const where = `in a ${view.width} x ${view.height} view at ${view.deviceScaleFactor} x`;
      assert.ok(Number.isInteger(shown.across) && shown.down === shown.across,
                `a whole scale, the same across and down ${where}: ${shown.across} x ${shown.down}`);
      assert.ok(Number.isInteger(shown.left) && Number.isInteger(shown.top), `on a device pixel ${where}`);
      assert.ok(shown.inside, `the whole canvas in the view ${where}`);
      assert.match(shown.rendering, /pixelated|crisp-edges/);
      assert.equal(await canvas_hash(page), await screen_hash(page), `the canvas holds the frame itself ${where}`);
    }
    await page.setViewport(VIEWS[0]);
    await page.evaluate(() => { document.getElementById('licences').open = true; });
    const moved = await painted_canvas(page);
    assert.ok(Number.isInteger(moved.left) && Number.isInteger(moved.top),
              `on a device pixel with the licence note open: (${moved.left}, ${moved.top})`);
  });

  // Where no whole scale fills enough of the view, the page draws the canvas's device pixels
  // itself from the frame enlarged sharply by a whole number, smoothed only the rest of the way.
  // On the menu's text lines, the pixels that are neither a colour of the frame nor near one
  // (in-between pixels of smoothing) are measured against those of the frame smoothed all the
  // way by the browser (the canvas at the frame's 640 x 480 in the same place, as the page showed
  // it once): at most a third of them.
  const FRACTIONAL_VIEWS = [
    { width: 1280, height: 900, deviceScaleFactor: 1 },
    { width: 1920, height: 955, deviceScaleFactor: 1 },
    { width: 1536, height: 730, deviceScaleFactor: 1.25 },
  ];
  // The canvas fitted to a fractional `view`, reached from a whole scale, so that the canvas
  // seen is the one fitted to this view.
  async function fitted_anew(page, view) {
    await page.setViewport(VIEWS[0]);
    await wait_for(() => painted_canvas(page), (c) => c.width === 640, () => 'no whole scale');
    await page.setViewport(view);
    return wait_for(() => painted_canvas(page), (c) => c.width !== 640,
                    () => `no fractional fit in ${view.width} x ${view.height}`);
  }
  // The share of in-between pixels among the pixels that are not background in the canvas's rows
  // 140 … 340 (the menu's four lines) as shown, against the frame's own colours.
  async function shown_in_between(page, own) {
    const box = await page.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
    const top = box.y + (box.height * 140) / 480, height = (box.height * 200) / 480;
    const png = await page.screenshot({ clip: { x: box.x, y: top, width: box.width, height }, encoding: 'binary' });
    const path = join(out, 'in-between.png');
    writeFileSync(path, png);
    const rgb = execFileSync('convert', [path, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 26 });
    const background = [rgb[0], rgb[1], rgb[2]];
    const near = (c, i) => Math.abs(c[0] - rgb[i]) + Math.abs(c[1] - rgb[i + 1]) + Math.abs(c[2] - rgb[i + 2]) <= 12;
    let between = 0, drawn = 0;
    for (let i = 0; i < rgb.length; i += 3) {
      if (near(background, i)) continue;
      drawn++;
      if (!own.some((c) => near(c, i))) between++;
    }
    return between / drawn;
  }
  test('a fractional fit enlarged sharply, smoothed only the rest of the way', { skip: browser_name !== 'chromium' && 'once, with chromium' }, async (t) => {
    const page = await new_page(t);
    await open_page(page, server.url);
    const frame = await screen_pixels(page);
    const own = new Set();
    for (let i = 0; i < frame.length; i += 4) own.add(`${frame[i]},${frame[i + 1]},${frame[i + 2]}`);
    const colours = [...own].map((c) => c.split(',').map(Number));
    for (const view of FRACTIONAL_VIEWS) {
      const where = `${view.width} x ${view.height} at ${view.deviceScaleFactor}`;
      const shown = await fitted_anew(page, view);
      const across = shown.across * 640, down = shown.down * 480;
      assert.ok(Math.abs(across - shown.width) < 0.5 && Math.abs(down - shown.height) < 0.5,
                `one canvas pixel to a device pixel in ${where}: ${shown.width} x ${shown.height} on ` +
                `${across} x ${down}`);
      const sharp = await shown_in_between(page, colours);
      // The same place with the frame smoothed all the way by the browser: a canvas of the
      // frame's own size laid over the page's.
      await page.evaluate(async () => {
        const box = document.getElementById('screen').getBoundingClientRect();
        const over = document.createElement('canvas');
        over.id = 'test-smoothed';
        over.width = 640; over.height = 480;
        over.style.cssText = `position: fixed; z-index: 10; left: ${box.left}px; top: ${box.top}px; ` +
          `width: ${box.width}px; height: ${box.height}px; image-rendering: auto`;
        over.getContext('2d').drawImage(window.tarvolinPage.frame, 0, 0);
        document.body.append(over);
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      });
      const smooth = await shown_in_between(page, colours);
      await page.evaluate(() => document.getElementById('test-smoothed').remove());
      console.log(`# ${where}: ${(shown.width / 640).toFixed(2)} device pixels a pixel, ` +
                  `${(sharp * 100).toFixed(1)} % in-between pixels, ${(smooth * 100).toFixed(1)} % smoothed all the way`);
      assert.ok(sharp <= smooth / 3, `${where}: ${sharp} in-between against ${smooth}`);
    }
    // Frames drawn where they changed (the calculator's screen, then its rings stepped) leave
    // the canvas as a drawing of the whole frame in that view leaves it.
    await step(page, KEYBOARD, 'Enter');
    for (const code of ['Digit1', 'Digit2', 'Digit3', 'KeyR', 'Digit3'])
      await step(page, KEYBOARD, code);
    const by_changes = await canvas_hash(page);
    await fitted_anew(page, FRACTIONAL_VIEWS.at(-1));
    assert.equal(by_changes, await canvas_hash(page), 'the canvas drawn by changes against drawn whole');
  });

  // From a small phone up, upright and sideways: the canvas and every touch key inside the view
  // with nothing to scroll, and nothing moved after the first frame (layout shifts without a
  // recent input, as the browser reports them: Chromium's alone). Touch views in Chromium only,
  // whose driver can emulate a touch screen; Firefox takes the narrow ones by their width.
  const TOUCH_VIEWS = [
    { width: 320, height: 480, deviceScaleFactor: 2, hasTouch: true, isMobile: true },
    { width: 390, height: 844, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
    { width: 844, height: 390, deviceScaleFactor: 3, hasTouch: true, isMobile: true },
    { width: 1366, height: 657, deviceScaleFactor: 1, hasTouch: true },
    { width: 1280, height: 900, deviceScaleFactor: 1 },
  ].filter((view) => browser_name === 'chromium' || !view.hasTouch || view.width <= 700);
  for (const view of TOUCH_VIEWS) {
    test(`canvas and keys in a ${view.width} x ${view.height} view, nothing to scroll or shift`, async (t) => {
      const page = await new_page(t, view);
      await page.evaluateOnNewDocument(() => {
        window.test_shifts = [];
        if (typeof PerformanceObserver === 'function' && PerformanceObserver.supportedEntryTypes?.includes('layout-shift'))
          new PerformanceObserver((list) => {
            for (const entry of list.getEntries()) if (!entry.hadRecentInput) window.test_shifts.push(entry.value);
          }).observe({ type: 'layout-shift', buffered: true });
      });
      await open_page(page, server.url);
      await wait_for_frames(page, (await page_status(page)).frames, 5);
      const shown = await page.evaluate(async () => {
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const inside = (e) => {
          const box = e.getBoundingClientRect();
          return box.width > 0 && box.left >= 0 && box.top >= 0 && box.right <= innerWidth && box.bottom <= innerHeight;
        };
        const root = document.documentElement;
        const keys = [...document.querySelectorAll('#touch-keys button')];
        return {
          canvas: inside(document.getElementById('screen')),
          keys_shown: keys[0].getBoundingClientRect().width > 0,
          keys_outside: keys.filter((key) => !inside(key)).map((key) => key.dataset.code),
          scroll: [root.scrollWidth - root.clientWidth, root.scrollHeight - root.clientHeight],
          shifts: window.test_shifts,
        };
      });
      assert.ok(shown.canvas, 'the canvas inside the view');
      assert.equal(shown.keys_shown, !!view.hasTouch || view.width <= 700, 'the touch keys shown on a touch screen');
      if (shown.keys_shown) assert.deepEqual(shown.keys_outside, [], 'touch keys outside the view');
      assert.deepEqual(shown.scroll, [0, 0], 'nothing to scroll');
      assert.deepEqual(shown.shifts, [], 'layout shifts');
    });
  }

  // The menu and the help screen, which redraw as fast as they may, present at most once per
  // display frame in the browser.
  test('the menu presents once per display frame', async (t) => {
    const page = await new_page(t);
    await open_page(page, server.url);
    const counted = await page.evaluate(() => new Promise((resolve) => {
      const start = window.tarvolin_frames;
      let display = 0;
      (function count() {
        if (++display > 60) resolve({ presented: window.tarvolin_frames - start, display: display - 1 });
        else requestAnimationFrame(count);
      })();
    }));
    assert.ok(counted.presented <= counted.display + 2,
              `${counted.presented} frames presented in ${counted.display} display frames`);
  });

  // A key goes down, then the page loses the keyboard: hidden behind another tab, or the window
  // losing its focus. The key counts as released at once: the ring steps, as on a release; the
  // key's real release, arriving late, changes nothing; the next stroke steps the ring again.
  for (const loss of ['hidden behind another tab', 'window blur']) {
    test(`a key held while the page is ${loss}`, async (t) => {
      const page = await new_page(t);
      await open_page(page, server.url);
      await step(page, KEYBOARD, 'Enter');
      const x = CALCULATORS[0].centres[0];
      const colour = async () => (await pixel_at(page, x, RING_ROW)).join();
      const start = await colour();
      await page.keyboard.down('Digit1');
      await wait_for_frames(page, (await page_status(page)).frames, 3);
      assert.equal(await colour(), start, 'a held ring key changes nothing yet');
      if (loss === 'window blur') {
        await page.evaluate(() => window.dispatchEvent(new FocusEvent('blur')));
      } else {
        const other = await browser.newPage();
        await other.bringToFront();
        await sleep(HOLD_MS);
        await other.close();
        await page.bringToFront();
        await page.focus('#screen');
      }
      const stepped = await wait_for(colour, (c) => c !== start,
                                     () => 'the held key was not released when the page lost it');
      await page.keyboard.up('Digit1');
      await wait_for_frames(page, (await page_status(page)).frames, 5);
      assert.equal(await colour(), stepped, 'the late release does not step the ring again');
      await hold_key(page, browser_name, 'Digit1');
      await wait_for(colour, (c) => c !== stepped, () => 'the next stroke did not step the ring');
    });
  }

  test('the page reloaded with the network cut after its first visit', async (t) => {
    const offline_server = await serve(web_dir);
    t.after(() => offline_server.close());
    const page = await new_page(t);
    await open_page(page, offline_server.url);
    await wait_for(() => page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration())?.active),
                   (active) => active, () => 'no active service worker');
    await offline_server.close();
    await page.reload();
    await wait_for_state(page, 'running');
    await expect_screen(page, references.menu, 'offline-menu', out);
    await step(page, KEYBOARD, 'ArrowDown');
    await step(page, KEYBOARD, 'ArrowDown');
    await step(page, KEYBOARD, 'Enter');
    await expect_screen(page, references.help, 'offline-help', out);
  });
});

// A file of the page that cannot be had (a school's filter that blocks unknown extensions, a
// cut upload) is named in the page's message with what the server must serve and the single
// file as the way out; no endless loading.
test('a missing or cut file of the page, named', { skip: browser_name !== 'chromium' && 'once, with chromium' }, async (t) => {
  for (const [name, damage] of [['tarvolin.data', 'missing'], ['tarvolin.wasm', 'cut']]) {
    const folder = join(out, `without-${name}`);
    rmSync(folder, { recursive: true, force: true });
    cpSync(web_dir, folder, { recursive: true });
    for (const copy of [name, `${name}.gz`, `${name}.br`]) rmSync(join(folder, copy));
    if (damage === 'cut') writeFileSync(join(folder, name), readFileSync(join(web_dir, name)).subarray(0, 5000));
    const server = await serve(folder);
    const page = await browser.newPage();
    try {
      await page.goto(server.url);
      await wait_for_state(page, 'failed');
      const text = await page.$eval('#ended-text', (e) => e.textContent);
      for (const part of [`„${name}“`, 'Der Server muss alle Dateien', 'tarvolin.html'])
        assert.ok(text.includes(part), `"${part}" in "${text}" (${name} ${damage})`);
    } finally {
      await page.close();
      await server.close();
    }
  }
});

// A new build reaches a returning visitor by the second visit after it is on the host, from a
// host that lets every file be cached for a year: the first visit after the update says that
// it was fetched, the second runs it, its script with its own files.
export async function new_build_reaches(page, server, url, folder_b) {
  await page.goto(url);
  await wait_for_state(page, 'running');
  await wait_for(() => page.evaluate(async () => !!(await navigator.serviceWorker.getRegistration())?.active),
                 (active) => active, () => 'no active service worker');
  server.serve_folder(folder_b);
  await page.goto(url);
  await wait_for_state(page, 'running');
  await wait_for(() => page.$eval('#update', (e) => (e.hidden ? '' : e.textContent)),
                 (text) => text.startsWith('Eine neue Fassung von Tarvolin ist geladen'),
                 (text) => `update line "${text}" on the first visit after the update`);
  await page.goto(url);
  await wait_for_state(page, 'running');
  const build = await page.evaluate(() => ({
    script: window.tarvolin_build ?? 'a', page: document.querySelector('meta[name="tarvolin-build"]')?.content ?? 'a',
  }));
  assert.deepEqual(build, { script: 'b', page: 'b' }, 'the new build on the second visit after the update');
}

// A copy of the page as the next build: the same program with a mark in its script and page and
// another cache name, each with its compressed copies.
export function next_build(web, folder) {
  rmSync(folder, { recursive: true, force: true });
  cpSync(web, folder, { recursive: true });
  appendFileSync(join(folder, 'tarvolin.js'), "\nwindow.tarvolin_build = 'b';\n");
  const edit = (name, from, to) => writeFileSync(join(folder, name), readFileSync(join(folder, name), 'utf8').replace(from, to));
  edit('index.html', '<head>', '<head>\n<meta name="tarvolin-build" content="b">');
  edit('sw.js', /tarvolin-([0-9a-f]+)/, 'tarvolin-$1b');
  for (const name of ['tarvolin.js', 'index.html', 'sw.js']) {
    const bytes = readFileSync(join(folder, name));
    writeFileSync(join(folder, `${name}.gz`), gzipSync(bytes));
    writeFileSync(join(folder, `${name}.br`), brotliCompressSync(bytes));
  }
}

test('a new build through a host that caches for a year', async (t) => {
  const folder_b = join(out, 'next-build');
  next_build(web_dir, folder_b);
  const server = await serve(web_dir, { year: true });
  t.after(() => server.close());
  const page = await new_page(t);
  await new_build_reaches(page, server, server.url, folder_b);
});

// Through Debian's nginx, configured as the packaging README says: the compressed copies served
// as they are, the page, a new build on the host reaching the visitor, the page offline after.
test('the page through nginx', async (t) => {
  const folder_b = join(out, 'next-build-nginx');
  next_build(web_dir, folder_b);
  const host = await nginx(web_dir, join(out, 'nginx'));
  t.after(() => host.close());
  const served = await new Promise((resolve, reject) => {
    get(`${host.url}tarvolin.wasm`, { headers: { 'Accept-Encoding': 'br' } }, (response) => {
      response.resume();
      resolve([response.headers['content-encoding'], response.headers['content-type']]);
    }).on('error', reject);
  });
  assert.deepEqual(served, ['br', 'application/wasm'], 'the wasm as its brotli copy');
  const page = await new_page(t);
  await new_build_reaches(page, host, host.url, folder_b);
  await expect_screen(page, references.menu, 'nginx-menu', out);
  await host.close();
  await page.reload();
  await wait_for_state(page, 'running');
  await expect_screen(page, references.menu, 'nginx-offline-menu', out);
  await step(page, KEYBOARD, 'ArrowDown');
  await step(page, KEYBOARD, 'ArrowDown');
  await step(page, KEYBOARD, 'Enter');
  await expect_screen(page, references.help, 'nginx-offline-help', out);
});

// The folder as a host takes it: beside every file its gzip and brotli copies of the same bytes;
// the manifest with its id and the icons an install asks for, each there at its size.
test('the folder for a host: compressed copies, manifest and icons', { skip: browser_name !== 'chromium' && 'once, with chromium' }, () => {
  const plain = readdirSync(web_dir).filter((name) => !/\.(gz|br)$/.test(name));
  for (const name of plain) {
    const bytes = readFileSync(join(web_dir, name));
    assert.ok(gunzipSync(readFileSync(join(web_dir, `${name}.gz`))).equals(bytes), `${name}.gz`);
    assert.ok(brotliDecompressSync(readFileSync(join(web_dir, `${name}.br`))).equals(bytes), `${name}.br`);
  }
  const manifest = JSON.parse(readFileSync(join(web_dir, 'manifest.webmanifest'), 'utf8'));
  assert.equal(manifest.id, './');
  const icons = manifest.icons.map((icon) => `${icon.sizes} ${icon.purpose ?? 'any'}`);
  for (const wanted of ['192x192 any', '512x512 any', '512x512 maskable'])
    assert.ok(icons.includes(wanted), `an icon ${wanted}`);
  for (const icon of manifest.icons) {
    const size = execFileSync('identify', ['-format', '%wx%h', join(web_dir, icon.src)]).toString();
    assert.equal(size, icon.sizes, icon.src);
  }
});

// The single file needs nothing beside it: opened from a folder of its own, every request it
// makes stays inside the file.
test('the single file from a file:// address', async (t) => {
  const alone = join(out, 'single-file');
  rmSync(alone, { recursive: true, force: true });
  mkdirSync(alone);
  copyFileSync(join(web_dir, 'tarvolin.html'), join(alone, 'tarvolin.html'));
  const page = await new_page(t);
  const fetched = [];
  page.on('request', (request) => fetched.push(request.url()));
  await open_page(page, pathToFileURL(join(alone, 'tarvolin.html')).href);
  await expect_screen(page, references.menu, 'file-menu', out);
  await step(page, KEYBOARD, 'Enter');
  await set_rings(page, KEYBOARD, CALCULATORS[0]);
  await expect_screen(page, references['calculator-4'], 'file-calculator-4', out);
  await step(page, KEYBOARD, 'Escape');
  await step(page, KEYBOARD, 'ArrowDown');
  await step(page, KEYBOARD, 'ArrowDown');
  await step(page, KEYBOARD, 'Enter');
  await expect_screen(page, references.help, 'file-help', out);
  const outside = fetched.filter((url) => !/^(data|blob):/.test(url) && !url.endsWith('/tarvolin.html'));
  assert.deepEqual(outside, [], 'requests beside the single file');
});
