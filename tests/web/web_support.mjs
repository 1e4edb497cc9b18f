// What the page's tests share: a node root with a question file of its own,
// quorixtg-web started on a free port with the real door behind it, and
// headless Chromium (Debian's) driven through puppeteer-core.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const webDir = process.env.QX_WEB_SOURCE;
const puppeteer = require(path.join(webDir, 'node_modules', 'puppeteer-core'));

// Thirty questions of the door's 247-byte records, each answered by 1.
export function questionFile() {
  const records = [];
  for (let i = 0; i < 30; ++i) {
    const record = Buffer.alloc(247);
    const text = `Question ${i + 1}: which is right?`;
    record[0] = text.length;
    record.write(text, 1, 'latin1');
    for (let a = 0; a < 4; ++a) {
      const answer = `Answer ${'ABCD'[a]}`;
      const at = 122 + a * 31;
      record[at] = answer.length;
      record.write(answer, at + 1, 'latin1');
    }
    record[246] = '1'.charCodeAt(0);
    records.push(record);
  }
  return Buffer.concat(records);
}

export function makeRoot() {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'qx-web-test-'));
  fs.mkdirSync(path.join(root, 'nodes'));
  fs.mkdirSync(path.join(root, 'list'));
  fs.writeFileSync(path.join(root, 'QUORIXTG.DAT'), questionFile());
  return root;
}

// quorixtg-web with the door; resolves once it says where it serves.
export function startServer(root, extra = []) {
  const args = ['--listen', '127.0.0.1:0', '--nodes', path.join(root, 'nodes'),
                '--page', process.env.QX_WEB_PAGE, ...extra, '--', process.env.QX_DOOR,
                `--questions=${path.join(root, 'QUORIXTG.DAT')}`, `--drive=C:${path.join(root, 'list')}`,
                `--log=${path.join(root, 'door.log')}`, '/P', 'C:\\TOPTEN'];
  const server = spawn(process.env.QX_WEB_SERVER, args, { stdio: ['ignore', 'ignore', 'pipe'] });
  server.log = '';
  return new Promise((resolve, reject) => {
    server.stderr.on('data', (chunk) => {
      server.log += chunk.toString();
      const match = server.log.match(/serving (http:\/\/[^/]+\/)/);
      if (match && !server.url) {
        server.url = match[1];
        resolve(server);
      }
    });
    server.on('exit', (code) => reject(new Error(`quorixtg-web ended with ${code}: ${server.log}`)));
  });
}

export async function stopServer(server) {
  if (server.exitCode !== null) return;
  const ended = new Promise((resolve) => server.on('exit', resolve));
  server.kill('SIGTERM');
  await ended;
}

export function launchBrowser() {
  return puppeteer.launch({
    executablePath: process.env.QX_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-extensions'],
  });
}

// The terminal's 25 rows as the caller sees them.
export function screenText(page) {
  return page.evaluate(() => {
    const term = window.quorixTerminal;
    const buffer = term.buffer.active;
    const rows = [];
    for (let y = 0; y < term.rows; ++y) {
      rows.push(buffer.getLine(buffer.viewportY + y).translateToString(true));
    }
    return rows.join('\n');
  });
}

// Waits until the screen shows text (a string or a RegExp); at most ms.
export async function waitForScreen(page, text, ms = 20000) {
  const deadline = Date.now() + ms;
  for (;;) {
    const screen = await screenText(page);
    if (typeof text === 'string' ? screen.includes(text) : text.test(screen)) return screen;
    if (Date.now() > deadline) throw new Error(`no "${text}" on the screen:\n${screen}`);
    await new Promise((resolve) => setTimeout(resolve, 25));
  }
}

// Each cell of the row that holds text: its character, its colour as one
// of ANSI's 0-15 (bold makes a bright one of 0-7) and whether it blinks.
export function rowCells(page, text) {
  return page.evaluate((wanted) => {
    const term = window.quorixTerminal;
    const buffer = term.buffer.active;
    for (let y = 0; y < term.rows; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      if (!line.translateToString(true).includes(wanted)) continue;
      const cells = [];
      for (let x = 0; x < term.cols; ++x) {
        const cell = line.getCell(x);
        let colour = cell.isFgPalette() ? cell.getFgColor() : -1;
        if (colour >= 0 && colour < 8 && cell.isBold()) colour += 8;
        cells.push({ char: cell.getChars(), colour, blink: cell.isBlink() !== 0 });
      }
      return cells;
    }
    return null;
  }, text);
}
