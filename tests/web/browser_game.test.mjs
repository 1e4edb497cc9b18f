// QUORIX TRIVIA in a real browser: Debian's Chromium, headless, opens
// quorixtg-web's page, and callers play whole games by keys against the
// real door, reading the terminal's buffer as the caller sees it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import {
  launchBrowser, makeRoot, rowCells, screenText, startServer, stopServer, waitForScreen,
} from './web_support.mjs';

let root;
let server;
let browser;

before(async () => {
  root = makeRoot();
  server = await startServer(root);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (server) await stopServer(server);
  fs.rmSync(root, { recursive: true, force: true });
});

// A caller in a browser context of its own plays 21 questions, all right,
// then quits: the score goes into the shared list.
async function playWholeGame(name, { checkScreen = false } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
  page.on('pageerror', (error) => problems.push(error.message));
  await page.goto(server.url);
  await waitForScreen(page, 'What is your name?');
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  await waitForScreen(page, 'Do you want ANSI/GRAPHICS? [y/n]');
  await page.keyboard.press('y');
  for (let question = 1; question <= 21; ++question) {
    const screen = await waitForScreen(page, /Enter Answer: \[1,2,3,4,<Q>uit to MORVANE\]\? *$/m);
    if (checkScreen && question === 1) {
      assert.match(screen, /QUESTION:/);
      assert.match(screen, /Question \d+: which is right\?/);
      assert.match(screen, /<1> Answer A +<2> Answer B/);
      // The box of the banner came as the door drew it, in CP437's lines.
      const title = await rowCells(page, 'QUESTION:');
      assert.ok(title, 'the question heading is on the screen');
      const heading = title.find((cell) => cell.char === 'Q');
      assert.ok(heading.colour >= 0, 'the heading has one of the PC colours');
      const answers = await rowCells(page, '<1> Answer A');
      const key = answers.find((cell) => cell.char === '1');
      assert.notEqual(key.colour, -1);
    }
    await page.keyboard.press('1');
    await waitForScreen(page, new RegExp(`RIGHT: ${question} `));
  }
  await waitForScreen(page, /Enter Answer: \[1,2,3,4,<Q>uit to MORVANE\]\? *$/m);
  await page.keyboard.press('q');
  const end = await waitForScreen(page, 'CONGRATULATIONS');
  await waitForScreen(page, 'Press your ENTER key to continue');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.quorixDisconnected === true, { timeout: 20000 })
    .catch(async (error) => {
      throw new Error(`${name}'s page never said it was disconnected (${error.message}):\n` +
                      `${await screenText(page)}\n${server.log}`);
    });
  assert.match(await page.$eval('#status', (status) => status.textContent), /Disconnected/);
  if (checkScreen) {
    // The closing line blinks, as the door sends it: a cover blinks over it.
    const closing = await rowCells(page, 'Returning to MORVANE.  Please stand by...');
    assert.ok(closing.find((cell) => cell.char === 'R').blink, 'the closing line has blink');
    await page.waitForSelector('.quorix-blink', { timeout: 5000 });
  }
  assert.deepEqual(problems, [], 'the page runs without an error');
  await context.close();
  return end;
}

test('two browsers at once play whole games into one shared list', async () => {
  const [first] = await Promise.all([
    playWholeGame('Alice', { checkScreen: true }),
    playWholeGame('Bob'),
  ]);
  assert.match(first, /CONGRATULATIONS/);
  const list = fs.readFileSync(path.join(root, 'list', 'TOPTEN.BBS'), 'latin1');
  assert.match(list, /100% \.+ALICE\.\./);
  assert.match(list, /100% \.+BOB\.\./);
});

test('the page shows the banner in its colours and the box characters', async () => {
  const page = await browser.newPage();
  await page.goto(server.url);
  await waitForScreen(page, 'What is your name?');
  await page.keyboard.type('Carol');
  await page.keyboard.press('Enter');
  const screen = await waitForScreen(page, 'Do you want ANSI/GRAPHICS? [y/n]');
  assert.match(screen, /╚═{45}╝/);
  assert.match(screen, /║ +Version 1\.0 +║/);
  const version = await rowCells(page, 'Version 1.0');
  const v = version.find((cell) => cell.char === 'V');
  assert.equal(v.colour, 11, 'the banner is bright yellow (SGR 33 bold), ColourCode 6');
  await page.close();
});

test('a closed tab ends its door within a few seconds', async () => {
  const page = await browser.newPage();
  await page.goto(server.url);
  await waitForScreen(page, 'What is your name?');
  const doors = server.log.match(/door (\d+) in /g);
  const pid = doors[doors.length - 1].match(/\d+/)[0];
  const closedAt = Date.now();
  await page.close();
  while (!server.log.includes(`door ${pid} ended`)) {
    assert.ok(Date.now() - closedAt < 5000, `door ${pid} still runs 5 s after its tab closed`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const log = fs.readFileSync(path.join(root, 'door.log'), 'utf8');
  assert.match(log, /end exit 0: .*carrier/);
});
