// A static server of the tests' own on 127.0.0.1: serves one folder with the MIME types a
// browser insists on (application/wasm for streaming compilation, the manifest's own type), and
// can be cut, after which every connection is refused as if the network were gone.
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const MIME_TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.json': 'application/json',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.svg': 'image/svg+xml',
};

// The file under root that a request path names; null for anything outside root.
function file_for(root, url_path) {
  const path = decodeURIComponent(url_path.split('?')[0]);
  const file = join(root, normalize(path.endsWith('/') ? path + 'index.html' : path));
  return file.startsWith(root + sep) ? file : null;
}

// serve(root, { year }) → { url, requests, serve_folder(folder), close() }; requests lists every
// path asked for; serve_folder puts another folder in root's place (a new build on the host).
// With `year`, every file is sent as a host that caches hard sends it: a year's max-age and a
// Last-Modified a month old. After close() the port refuses connections: the page's network is
// cut.
const MONTH_MS = 30 * 24 * 3600 * 1000;
export async function serve(folder, { year = false } = {}) {
  let root = resolve(folder);
  const requests = [];
  const caching = year
    ? { 'Cache-Control': 'public, max-age=31536000', 'Last-Modified': new Date(Date.now() - MONTH_MS).toUTCString() }
    : { 'Cache-Control': 'no-cache' };
  const server = createServer(async (request, response) => {
    requests.push(request.url);
    const file = file_for(root, request.url);
    try {
      if (!file) throw new Error('outside the folder');
      const body = await readFile(file);
      response.writeHead(200, {
        'Content-Type': MIME_TYPES[extname(file)] ?? 'application/octet-stream',
        ...caching,
      });
      response.end(body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' });
      response.end('not found');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const url = `http://127.0.0.1:${server.address().port}/`;
  const close = () =>
    new Promise((resolve) => {
      server.close(() => resolve());
      server.closeAllConnections();
    });
  return { url, requests, serve_folder: (other) => { root = resolve(other); }, close };
}
