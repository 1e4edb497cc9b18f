// The sysop's example of TLS by a reverse proxy, web/nginx-quorixtg.conf,
// as shipped: rendered with this test's ports and a throw-away self-signed
// certificate, run by Debian's nginx in a folder of its own on loopback,
// in front of quorixtg-web and the real door.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { createRequire } from 'node:module';
import { makeRoot, startServer, stopServer } from './web_support.mjs';

const require = createRequire(import.meta.url);
const WebSocket = require(path.join(process.env.QX_WEB_SOURCE, 'node_modules', 'ws'));
const nginxBinary = process.env.QX_NGINX || '/usr/sbin/nginx';

let root;
let server;
let nginx;
let tlsPort;
let httpPort;
let certificate;

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Replaces each pattern in the example, which must be there: a change to
// the example that this rendering misses fails here, not later.
function render(text, replacements) {
  for (const [pattern, value] of replacements) {
    assert.match(text, pattern, `web/nginx-quorixtg.conf has no ${pattern}`);
    text = text.replace(pattern, value);
  }
  return text;
}

function nginxConfig(dir, serverPort) {
  const example = fs.readFileSync(path.join(process.env.QX_WEB_SOURCE, 'nginx-quorixtg.conf'), 'utf8');
  const site = render(example, [
    [/^ *listen \[::\]:80;\n/m, ''],
    [/^ *listen \[::\]:443 ssl;\n/m, ''],
    [/listen 80;/, `listen 127.0.0.1:${httpPort};`],
    [/listen 443 ssl;/, `listen 127.0.0.1:${tlsPort} ssl;`],
    [/ssl_certificate +\S+;/, `ssl_certificate ${dir}/cert.pem;`],
    [/ssl_certificate_key +\S+;/, `ssl_certificate_key ${dir}/key.pem;`],
    [/127\.0\.0\.1:8080/g, `127.0.0.1:${serverPort}`],
  ]);
  fs.writeFileSync(path.join(dir, 'site.conf'), site);
  // The rest of what an nginx needs, all of it inside dir. As root, the
  // workers drop to nobody, as a packaged nginx's drop to www-data.
  const user = process.getuid() === 0 ? 'user nobody nogroup;\n' : '';
  const temp = ['client_body', 'proxy', 'fastcgi', 'uwsgi', 'scgi']
    .map((name) => `  ${name}_temp_path ${dir}/temp/${name};\n`).join('');
  return `${user}worker_processes 1;\npid ${dir}/nginx.pid;\nerror_log ${dir}/error.log info;\n` +
         `events { worker_connections 64; }\n` +
         `http {\n  access_log ${dir}/access.log;\n${temp}  include ${dir}/site.conf;\n}\n`;
}

async function until(what, ms = 10000) {
  const deadline = Date.now() + ms;
  while (!(await what())) {
    if (Date.now() > deadline) throw new Error(`not so after ${ms} ms: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

function connects(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1', () => { socket.destroy(); resolve(true); });
    socket.on('error', () => resolve(false));
  });
}

before(async () => {
  root = makeRoot();
  const dir = path.join(root, 'nginx');
  fs.mkdirSync(path.join(dir, 'temp'), { recursive: true });
  // The workers (nobody, when root) reach their temp folders through these.
  fs.chmodSync(root, 0o755);
  fs.chmodSync(dir, 0o755);
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256',
                           '-nodes', '-days', '1', '-subj', '/CN=127.0.0.1',
                           '-addext', 'subjectAltName=IP:127.0.0.1',
                           '-keyout', path.join(dir, 'key.pem'), '-out', path.join(dir, 'cert.pem')],
               { stdio: 'pipe' });
  certificate = fs.readFileSync(path.join(dir, 'cert.pem'));
  // Another program may take a port between its probe and nginx's bind:
  // then the two ports are probed again.
  for (let attempt = 1; ; ++attempt) {
    tlsPort = await freePort();
    httpPort = await freePort();
    server = await startServer(root, ['--origin', `https://127.0.0.1:${tlsPort}`, '--behind-proxy']);
    const serverPort = new URL(server.url).port;
    fs.writeFileSync(path.join(dir, 'nginx.conf'), nginxConfig(dir, serverPort));
    nginx = spawn(nginxBinary, ['-p', dir, '-e', path.join(dir, 'error.log'), '-c', path.join(dir, 'nginx.conf'),
                                '-g', 'daemon off;'], { stdio: ['ignore', 'ignore', 'pipe'] });
    nginx.log = '';
    nginx.stderr.on('data', (chunk) => { nginx.log += chunk.toString(); });
    nginx.ended = new Promise((resolve) => nginx.on('exit', resolve));
    nginx.on('error', (error) => { nginx.log += String(error); });
    const up = await Promise.race([until(() => connects(tlsPort)).then(() => true), nginx.ended.then(() => false)]);
    if (up) break;
    const errors = nginx.log + fs.readFileSync(path.join(dir, 'error.log'), 'utf8');
    await stopServer(server);
    if (attempt === 3 || !/Address already in use/.test(errors)) {
      throw new Error(`nginx (${nginxBinary}) did not start:\n${errors}`);
    }
  }
});

after(async () => {
  if (nginx && nginx.exitCode === null && nginx.signalCode === null) {
    nginx.kill('SIGQUIT');
    await nginx.ended;
  }
  if (server) await stopServer(server);
  if (root) fs.rmSync(root, { recursive: true, force: true });
});

function get(module, url, options = {}) {
  return new Promise((resolve, reject) => {
    module.get(url, options, (response) => {
      let body = '';
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body }));
    }).on('error', reject);
  });
}

test('the page comes over TLS with its security headers, and plain HTTP is sent there', async () => {
  const page = await get(https, `https://127.0.0.1:${tlsPort}/`, { ca: certificate });
  assert.equal(page.status, 200);
  assert.match(page.body, /<div id="terminal"/);
  assert.match(page.headers['content-security-policy'], /default-src/);
  const plain = await get(http, `http://127.0.0.1:${httpPort}/`);
  assert.equal(plain.status, 301);
  assert.equal(plain.headers.location, 'https://127.0.0.1/');
});

test('a wss caller through nginx reaches the door, by the address nginx saw', async () => {
  // The caller comes from another loopback address than nginx's own, and
  // claims a third in its own X-Forwarded-For.
  const ws = new WebSocket(`wss://127.0.0.1:${tlsPort}/door`, {
    origin: `https://127.0.0.1:${tlsPort}`,
    ca: certificate,
    localAddress: '127.0.0.2',
    headers: { 'X-Forwarded-For': '203.0.113.9' },
  });
  let received = '';
  ws.on('message', (data) => { received += data.toString(); });
  const closed = new Promise((resolve) => ws.on('close', resolve));
  const opened = await new Promise((resolve) => {
    ws.on('open', () => resolve('open'));
    ws.on('unexpected-response', (request, response) => resolve(`HTTP ${response.statusCode}`));
    ws.on('error', (error) => resolve(error.message));
  });
  assert.equal(opened, 'open', 'the WebSocket opens through nginx');
  await until(() => received.includes('What is your name?'));
  assert.match(server.log, /caller from 127\.0\.0\.2: door \d+/);
  assert.doesNotMatch(server.log, /203\.0\.113\.9/);
  // Closing the tab is the door's lost carrier, through the proxy too.
  ws.close();
  await closed;
  await until(() => /door \d+ ended with exit code 0/.test(server.log));
});

test('a page from another origin may not open the game through nginx', async () => {
  const ws = new WebSocket(`wss://127.0.0.1:${tlsPort}/door`, { origin: 'https://evil.example.com', ca: certificate });
  const status = await new Promise((resolve) => {
    ws.on('unexpected-response', (request, response) => resolve(response.statusCode));
    ws.on('open', () => resolve('open'));
    ws.on('error', () => {});
  });
  assert.equal(status, 403);
});
