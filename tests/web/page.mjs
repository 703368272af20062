// Driving Tarvolin's page: real key, mouse and touch input held about 100 ms, and waits on what
// the page shows (its state, its message box, its frame counter and the canvas's pixels).
import { setTimeout as sleep } from 'node:timers/promises';
import { describe_difference, difference, rgb_hash, screen_hash, screen_pixels, write_png } from './canvas.mjs';

export const HOLD_MS = 100;
// Generous: the machine that runs the tests is shared and slow at times.
export const WAIT_MS = 30000;
const POLL_MS = 20;

// The value that the browser's driver needs to send the key with that KeyboardEvent.code.
// Firefox gets the main Enter as WebDriver's Return: its Enter is the keypad's, which the menu
// ignores as it does on the desktop.
export function key_value(browser, code) {
  return browser === 'firefox' && code === 'Enter' ? '\uE006' : code;
}

// Polls probe() until check(value) holds; throws with describe(last value) after timeout_ms.
// A probe that fails (the page is between two documents, as after a reload) counts as no match.
export async function wait_for(probe, check, describe, timeout_ms = WAIT_MS) {
  const end = Date.now() + timeout_ms;
  let value;
  for (;;) {
    try {
      value = await probe();
      if (check(value)) return value;
    } catch (error) {
      value = { error };
    }
    if (Date.now() > end) throw new Error(`${describe(value)} after ${timeout_ms} ms`);
    await sleep(POLL_MS);
  }
}

// What the page shows besides the canvas; every field undefined while no document is there.
export function page_status(page) {
  return page.evaluate(() => {
    const dialog = document.getElementById('message');
    const ended = document.getElementById('ended');
    return {
      state: document.documentElement.dataset.state,
      frames: window.tarvolin_frames ?? 0,
      message: dialog?.open ? document.getElementById('message-text')?.textContent : null,
      ended: ended ? !ended.hidden && getComputedStyle(ended).display !== 'none' : false,
      focus: document.activeElement?.id || document.activeElement?.getAttribute('role') || null,
    };
  });
}

export async function wait_for_state(page, state, timeout_ms = WAIT_MS) {
  return wait_for(() => page_status(page), (s) => s.state === state,
                  (s) => `page state "${s.state}", expected "${state}"`, timeout_ms);
}

// Waits until the program has presented `count` more frames than `since`.
export async function wait_for_frames(page, since, count) {
  return wait_for(() => page_status(page), (s) => s.frames >= since + count,
                  (s) => `${s.frames - since} frames presented, expected ${count}`);
}

// Holds an input down for HOLD_MS and until the program has presented two frames since (or has
// stopped presenting: its message box is open, it ended), so that a frame that a loaded machine
// makes late cannot miss the press, then lets it go.
export async function hold(page, press, release) {
  await press();
  const since = (await page_status(page)).frames;
  await sleep(HOLD_MS);
  await wait_for(() => page_status(page), (s) => s.frames >= since + 2 || s.state !== 'running',
                 (s) => `${s.frames - since} frames presented while the input was held`);
  await release();
}

export async function hold_key(page, browser, code) {
  const key = key_value(browser, code);
  await hold(page, () => page.keyboard.down(key), () => page.keyboard.up(key));
}

// Waits until the canvas equals the reference picture, pixel for pixel; on timeout the
// page's picture is saved beside the others as NAME-shown.png and the difference reported.
export async function expect_screen(page, reference, name, out_folder, timeout_ms = WAIT_MS) {
  const wanted = rgb_hash(reference);
  try {
    await wait_for(() => screen_hash(page), (h) => h === wanted, () => 'mismatch', timeout_ms);
  } catch {
    const shown = await screen_pixels(page);
    if (!shown) throw new Error(`${name}: the page has no 640 x 480 canvas#screen`);
    write_png(`${out_folder}/${name}-shown.png`, shown);
    throw new Error(`${name}: ${describe_difference(difference(shown, reference))} ` +
                    `(saved as ${name}-shown.png)`);
  }
}

// The message box: waits until it is open with `text`, then dismisses it with its OK button
// (clicked, or as `dismiss` presses it) and waits until the program runs again.
export async function expect_message(page, text, dismiss = () => page.click('#message-ok')) {
  await wait_for(() => page_status(page), (s) => s.message !== null && s.state === 'message',
                 (s) => `no message box open (state "${s.state}")`);
  const shown = (await page_status(page)).message;
  if (shown !== text) throw new Error(`message "${shown}", expected "${text}"`);
  await dismiss();
  await wait_for(() => page_status(page), (s) => s.message === null && s.state === 'running',
                 (s) => `message box still open with "${s.message}" (state "${s.state}")`);
}

export async function canvas_centre(page) {
  const box = await (await page.$('#screen')).boundingBox();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// A pixel of the program's frame, as [r, g, b].
export function pixel_at(page, x, y) {
  return page.evaluate((x, y) => {
    const frame = window.tarvolinPage.frame;
    return [...frame.getContext('2d').getImageData(x, y, 1, 1).data.subarray(0, 3)];
  }, x, y);
}
