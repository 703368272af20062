// The program's screen as the page shows it: the pixels of canvas#screen, read with getImageData
// at the program's 640 x 480 (one of each square where the page enlarges the frame sharply by a
// whole number), and compared with pictures of the Linux program.
import { execFileSync } from 'node:child_process';

export const WIDTH = 640;
export const HEIGHT = 480;

// FNV-1a over the red, green and blue bytes of RGBA pixels. The same function runs in the page
// (passed as source), so that a poll moves one number, not a megabyte.
export function rgb_hash(rgba) {
  let hash = 0x811c9dc5;
  for (let i = 0; i < rgba.length; i += 4)
    for (let c = 0; c < 3; c++) hash = Math.imul(hash ^ rgba[i + c], 0x01000193);
  return hash >>> 0;
}

function in_page_pixels(mode, hash_source) {
  const canvas = document.getElementById('screen');
  const step = canvas ? canvas.width / 640 : 0;
  if (!Number.isInteger(step) || step < 1 || canvas.height !== 480 * step) return null;
  const whole = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const data = new Uint8ClampedArray(640 * 480 * 4);
  for (let y = 0; y < 480; y++)
    for (let x = 0; x < 640; x++)
      data.set(whole.subarray(((y * step) * canvas.width + x * step) * 4, ((y * step) * canvas.width + x * step) * 4 + 4), (y * 640 + x) * 4);
  if (mode === 'hash') return new Function(`return (${hash_source})`)()(data);
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000)
    text += String.fromCharCode(...data.subarray(i, i + 0x8000));
  return btoa(text);
}

export async function screen_hash(page) {
  return page.evaluate(in_page_pixels, 'hash', rgb_hash.toString());
}

// RGBA bytes of the canvas, or null when the page has no canvas#screen of a whole 640 x 480.
export async function screen_pixels(page) {
  const text = await page.evaluate(in_page_pixels, 'pixels', '');
  return text === null ? null : Buffer.from(text, 'base64');
}

// A PNG as RGBA bytes, through ImageMagick, which made the pictures.
export function read_png(path) {
  const rgb = execFileSync('convert', [path, '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 24 });
  const rgba = Buffer.alloc((rgb.length / 3) * 4, 255);
  for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) rgb.copy(rgba, j, i, i + 3);
  return rgba;
}

export function write_png(path, rgba) {
  const rgb = Buffer.alloc((rgba.length / 4) * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) rgba.copy(rgb, j, i, i + 3);
  execFileSync('convert', ['-size', `${WIDTH}x${HEIGHT}`, '-depth', '8', 'rgb:-', path],
               { input: rgb });
}

// How many of the 640 x 480 pixels differ, and the first of them in reading order.
export function difference(shown, expected) {
  let count = 0;
  let first = null;
  for (let p = 0; p < WIDTH * HEIGHT; p++) {
    const i = p * 4;
    if (shown[i] === expected[i] && shown[i + 1] === expected[i + 1] && shown[i + 2] === expected[i + 2])
      continue;
    if (count++ === 0)
      first = { x: p % WIDTH, y: Math.floor(p / WIDTH), shown: [...shown.subarray(i, i + 3)],
                expected: [...expected.subarray(i, i + 3)] };
  }
  return { count, first };
}

export function describe_difference({ count, first }) {
  if (count === 0) return 'identical';
  return `${count} of ${WIDTH * HEIGHT} pixels differ, the first at (${first.x}, ${first.y}): ` +
    `rgb(${first.shown}) where the Linux program shows rgb(${first.expected})`;
}
