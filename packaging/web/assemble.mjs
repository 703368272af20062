// assemble.mjs OUT PARTS PROGRAM ICONS BACKGROUND LICENCE...: makes the page's folder OUT from the
// page's parts (PARTS, packaging/web/), the program's build (PROGRAM: tarvolin.js, tarvolin.wasm,
// tarvolin.data) and the native build's icons (ICONS: SIZExSIZE/tarvolin.png) and background
// colour (the file BACKGROUND, "#rrggbb", which stands for @BACKGROUND@ in the parts), with the
// licences (files of "Title=path") in its licence note:
//   OUT/index.html, page.css, page.js (of the parts in page/), manifest.webmanifest, icon-*.png, the program's three
//   files, and sw.js, the service worker that caches them all; beside each file its .gz and .br;
//   OUT/tarvolin.html, the single file of the same parts, with the program, its data and the
//   icon inside, without manifest or service worker (it is opened as file://).
import fs from 'node:fs';
import path from 'node:path';
import crypto from 'node:crypto';
import zlib from 'node:zlib';

const [out, parts, program, icons, backgroundFile, ...licences] = process.argv.slice(2);
if (!licences.length) {
  console.error('usage: assemble.mjs OUT PARTS PROGRAM ICONS BACKGROUND TITLE=LICENCE...');
  process.exit(2);
}
const read = (file) => fs.readFileSync(file);
const text = (file) => fs.readFileSync(file, 'utf8');
const background = text(backgroundFile).trim();
// A part of the page, with the screens' background colour put in.
const part = (name) => text(path.join(parts, name)).replaceAll('@BACKGROUND@', background);
const escapeHtml = (s) => s.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
// In an inline script, nothing may close the script element.
const inlineScript = (s) => s.replace(/<\/(script)/gi, '<\\/$1').replace(/<!--/g, '<\\!--');

// The licences in their English words, which alone hold, marked as English for a screen reader.
const licenceNote = ['<p>Die Lizenzen stehen hier in ihrem englischen Wortlaut, der allein gilt.</p>',
  ...licences.map((entry) => {
    const at = entry.indexOf('=');
    return `<h3>${escapeHtml(entry.slice(0, at))}</h3>\n<pre lang="en">${escapeHtml(text(entry.slice(at + 1)).trim())}</pre>`;
  })].join('\n');
const page = part('index.html').replace('<!--LICENCES-->', () => licenceNote);

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });
const files = {};
const put = (name, bytes) => {
  fs.writeFileSync(path.join(out, name), bytes);
  files[name] = bytes;
};

// The page's script: its parts (page/), each a job of its own, in the order that they build on.
const script = ['page.js', 'views.js', 'text.js', 'keys.js', 'messages.js', 'worker.js']
  .map((name) => part(path.join('page', name))).join('\n');
// page.js loads the program's script once its wasm and data have come (messages.js).
put('index.html', page.replace('<!--SCRIPTS-->', '<script src="page.js"></script>'));
put('page.js', Buffer.from(script));
for (const name of ['page.css', 'manifest.webmanifest'])
  put(name, Buffer.from(part(name)));
for (const name of ['tarvolin.js', 'tarvolin.wasm', 'tarvolin.data'])
  put(name, read(path.join(program, name)));
for (const size of [32, 128, 256])
  put(`icon-${size}.png`, read(path.join(icons, `${size}x${size}`, 'tarvolin.png')));
for (const name of ['192', '512', 'maskable-512'])
  put(`icon-${name}.png`, read(path.join(icons, 'web', `tarvolin-${name}.png`)));

const hash = crypto.createHash('sha256');
for (const name of Object.keys(files).sort())
  hash.update(name).update('\0').update(files[name]);
const version = hash.digest('hex').slice(0, 16);
// The page itself as the folder's address only: its fetch is the one a first visit made already.
const cached = ['./', ...Object.keys(files).filter((name) => name !== 'index.html').sort()];
put('sw.js', text(path.join(parts, 'sw.js.in')).replace('@VERSION@', version)
  .replace('@FILES@', JSON.stringify(cached)));

// The single file: the same page, its style, script, program and data inside.
const base64 = (name) => files[name].toString('base64');
const single = page
  .replace('<link rel="stylesheet" href="page.css">', () => `<style>\n${files['page.css']}</style>`)
  .replace(/<link rel="manifest"[^>]*>\n/, '')
  .replace(/<link rel="apple-touch-icon"[^>]*>\n/, '')
  .replace('href="icon-32.png"', () => `href="data:image/png;base64,${base64('icon-32.png')}"`)
  .replace('<!--SCRIPTS-->', () => [
    '<script>window.TARVOLIN_SINGLE_FILE = true;</script>',
    `<script>\n${inlineScript(files['page.js'].toString())}</script>`,
    '<script>',
    '(function () {',
    '  function bytes(b64) {',
    '    var s = atob(b64), a = new Uint8Array(s.length);',
    '    for (var i = 0; i < s.length; i++) a[i] = s.charCodeAt(i);',
    '    return a;',
    '  }',
    `  Module.wasmBinary = bytes("${base64('tarvolin.wasm')}");`,
    `  var data = bytes("${base64('tarvolin.data')}");`,
    '  Module.getPreloadedPackage = function () { return data.buffer; };',
    '})();',
    '</script>',
    `<script>\n${inlineScript(files['tarvolin.js'].toString())}</script>`,
  ].join('\n'));
fs.writeFileSync(path.join(out, 'tarvolin.html'), single);

// Beside each file its gzip and brotli copies, for hosts that serve them as they are (nginx's
// gzip_static and brotli_static, Apache's MultiViews); the service worker keeps the plain files.
for (const name of fs.readdirSync(out)) {
  const bytes = read(path.join(out, name));
  fs.writeFileSync(path.join(out, `${name}.gz`), zlib.gzipSync(bytes, { level: 9 }));
  fs.writeFileSync(path.join(out, `${name}.br`), zlib.brotliCompressSync(bytes, {
    params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
  }));
}
