// Debian's nginx as the page's host, configured with packaging/web/nginx-site.conf as the
// packaging README tells a teacher to: started as a child on 127.0.0.1 with its configuration,
// logs and temporary files in a folder of its own, serving a folder that can be swapped for
// another (a new build on the host).
import { spawn } from 'node:child_process';
import { mkdirSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const SITE = resolve(import.meta.dirname, '../../packaging/web/nginx-site.conf');
const BROTLI = '/usr/lib/nginx/modules/ngx_http_brotli_static_module.so';

async function free_port() {
  const server = createServer();
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const { port } = server.address();
  await new Promise((done) => server.close(done));
  return port;
}

// nginx(folder, work) → { url, serve_folder(other), close() }.
export async function nginx(folder, work) {
  rmSync(work, { recursive: true, force: true });
  mkdirSync(work, { recursive: true });
  const root = join(work, 'root');
  symlinkSync(resolve(folder), root);
  const port = await free_port();
  const conf = join(work, 'nginx.conf');
  const temp = (name) => `${name}_temp_path ${join(work, name)};`;
  writeFileSync(conf, `load_module ${BROTLI};
daemon off;
pid ${join(work, 'nginx.pid')};
error_log ${join(work, 'error.log')};
events {}
http {
  access_log ${join(work, 'access.log')};
  ${['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi'].map(temp).join('\n  ')}
  server {
    listen 127.0.0.1:${port};
    root ${root};
    include ${SITE};
  }
}
`);
  const child = spawn('nginx', ['-p', work, '-c', conf], { stdio: 'ignore' });
  const exited = new Promise((done) => child.on('exit', done));
  const url = `http://127.0.0.1:${port}/`;
  for (let tries = 0; ; tries++) {
    try {
      await fetch(url);
      break;
    } catch (error) {
      if (tries > 100 || child.exitCode !== null) throw new Error(`nginx did not start (see ${work}/error.log)`);
      await sleep(50);
    }
  }
  return {
    url,
    serve_folder: (other) => {
      rmSync(root);
      symlinkSync(resolve(other), root);
    },
    close: async () => {
      child.kill('SIGQUIT');
      await exited;
    },
  };
}
