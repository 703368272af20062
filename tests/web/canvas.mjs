// The program's screen as the page has it: the pixels of the program's last frame on the page
// (tarvolinPage.frame, the 640 x 480 that the page shows on its canvas), read with getImageData
// and compared with pictures of the Linux program. How the canvas shows the frame, the tests of
// the views check.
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
  const frame = window.tarvolinPage && window.tarvolinPage.frame;
  if (!frame || frame.width !== 640 || frame.height !== 480) return null;
  const data = frame.getContext('2d').getImageData(0, 0, 640, 480).data;
  if (mode === 'hash') return new Function(`return (${hash_source})`)()(data);
  let text = '';
  for (let i = 0; i < data.length; i += 0x8000)
    text += String.fromCharCode(...data.subarray(i, i + 0x8000));
  return btoa(text);
}

export async function screen_hash(page) {
  return page.evaluate(in_page_pixels, 'hash', rgb_hash.toString());
}

// RGBA bytes of the frame, or null before the page has one of 640 x 480.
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

// The hash of the canvas's own pixels, as the page drew them.
export function canvas_hash(page) {
  return page.evaluate((hash_source) => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    return new Function(`return (${hash_source})`)()(data);
  }, rgb_hash.toString());
}
