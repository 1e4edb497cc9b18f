// quorixtg-web's bounds over real WebSockets, each against the real door:
// the page's origin, callers at once and from one address, the size of a
// message; a refused caller gets one clear line and a close.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { makeRoot, startServer, stopServer } from './web_support.mjs';

const require = createRequire(import.meta.url);
const WebSocket = require(path.join(process.env.QX_WEB_SOURCE, 'node_modules', 'ws'));

const roots = [];
const servers = [];
after(async () => {
  for (const server of servers) await stopServer(server);
  for (const root of roots) fs.rmSync(root, { recursive: true, force: true });
});

async function serve(extra) {
  const root = makeRoot();
  roots.push(root);
  const server = await startServer(root, extra);
  servers.push(server);
  server.root = root;
  return server;
}

// A caller's WebSocket: what it was sent, and how it ended (HTTP status of
// a refused upgrade, or the close code and reason).
function open(server, origin = server.url.replace(/\/$/, '')) {
  const ws = new WebSocket(server.url.replace('http', 'ws') + 'door', origin ? { origin } : {});
  ws.received = '';
  ws.on('message', (data) => { ws.received += data.toString(); });
  ws.ended = new Promise((resolve) => {
    ws.on('unexpected-response', (request, response) => resolve({ status: response.statusCode }));
    ws.on('close', (code, reason) => resolve({ code, reason: reason.toString() }));
    ws.on('error', () => {});
  });
  ws.opened = new Promise((resolve) => ws.on('open', resolve));
  return ws;
}

async function until(what, ms = 10000) {
  const deadline = Date.now() + ms;
  while (!what()) {
    if (Date.now() > deadline) throw new Error(`not so after ${ms} ms: ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

test('only the listed origins may open the game', async () => {
  const server = await serve(['--origin', 'https://bbs.example.org']);
  const cases = [
    { origin: 'https://bbs.example.org', opens: true },
    { origin: 'https://evil.example.com', opens: false },
    { origin: 'http://bbs.example.org', opens: false },
    { origin: null, opens: false },
  ];
  for (const c of cases) {
    const ws = open(server, c.origin);
    if (c.opens) {
      await ws.opened;
      await until(() => ws.received.includes('What is your name?'));
      ws.close();
    } else {
      assert.deepEqual(await ws.ended, { status: 403 }, `origin ${c.origin}`);
    }
  }
  assert.match(server.log, /refused a WebSocket from origin https:\/\/evil\.example\.com/);
});

test('the server\'s own address is the default origin', async () => {
  const server = await serve([]);
  const own = open(server);
  await own.opened;
  own.close();
  assert.deepEqual(await open(server, 'http://localhost:1').ended, { status: 403 });
});

test('callers past the bounds get one clear line and a close', async () => {
  const server = await serve(['--max-callers', '2', '--max-per-address', '5']);
  const first = open(server);
  const second = open(server);
  await Promise.all([first.opened, second.opened]);
  const third = open(server);
  const ended = await third.ended;
  assert.equal(ended.code, 1013);
  assert.match(third.received, /^\r\nQUORIX TRIVIA has all the callers it can take at once\. Try again later\.\r\n$/);
  first.close();
  await until(() => (server.log.match(/ended with/g) || []).length === 1);
  // A place is free again.
  const fourth = open(server);
  await fourth.opened;
  second.close();
  fourth.close();
});

test('one address may have only so many games at once', async () => {
  const server = await serve(['--max-per-address', '1']);
  const first = open(server);
  await first.opened;
  const second = open(server);
  assert.equal((await second.ended).code, 1013);
  assert.match(second.received, /You already have 1 games running from your address/);
  first.close();
});

test('a message past the bound ends the caller as a lost carrier', async () => {
  const server = await serve(['--max-message', '64']);
  const ws = open(server);
  await ws.opened;
  await until(() => ws.received.includes('What is your name?'));
  ws.send('x'.repeat(65));
  assert.equal((await ws.ended).code, 1009);
  await until(() => /ended with exit code 0/.test(server.log));
  await until(() => fs.existsSync(path.join(server.root, 'door.log')) &&
                     /end exit 0: .*carrier/.test(fs.readFileSync(path.join(server.root, 'door.log'), 'utf8')));
  // Its node folder is gone with it.
  await until(() => fs.readdirSync(path.join(server.root, 'nodes')).length === 0);
});
