// The page's terminal: the door's 80 x 25 screen in xterm.js, its bytes
// over the WebSocket at /door, the keys the caller types sent back. Served
// by quorixtg-web itself, as is everything the page runs.
'use strict';
(function () {
  // The PC's sixteen text colours, as the door's screens were drawn for.
  const pc = ['#000000', '#aa0000', '#00aa00', '#aa5500', '#0000aa', '#aa00aa', '#00aaaa', '#aaaaaa',
              '#555555', '#ff5555', '#55ff55', '#ffff55', '#5555ff', '#ff55ff', '#55ffff', '#ffffff'];
  const term = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    // The blink covers are decorations, which xterm.js 5.5 counts as proposed API.
    allowProposedApi: true,
    cursorBlink: true,
    drawBoldTextInBrightColors: true,
    // Fonts that have the box and block characters of the door's screens.
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Cascadia Mono", ' +
                '"Consolas", "Menlo", monospace',
    fontSize: 18,
    theme: {
      background: pc[0], foreground: pc[7], cursor: pc[7],
      black: pc[0], red: pc[1], green: pc[2], yellow: pc[3],
      blue: pc[4], magenta: pc[5], cyan: pc[6], white: pc[7],
      brightBlack: pc[8], brightRed: pc[9], brightGreen: pc[10], brightYellow: pc[11],
      brightBlue: pc[12], brightMagenta: pc[13], brightCyan: pc[14], brightWhite: pc[15],
    },
  });
  term.open(document.getElementById('terminal'));
  term.focus();
  // For the page's tests, which read the screen the caller sees.
  window.quorixTerminal = term;

  const status = document.getElementById('status');
  function say(text, gone) {
    status.textContent = text;
    status.classList.toggle('gone', gone);
  }

  // xterm.js keeps blink as a cell attribute without drawing it: each run
  // of blinking cells on the screen gets a cover that blinks over it.
  let blinkCovers = [];
  let blinkPending = false;
  function coverBlinkingCells() {
    blinkPending = false;
    for (const cover of blinkCovers) cover.dispose();
    blinkCovers = [];
    const buffer = term.buffer.active;
    const cursorRow = buffer.baseY + buffer.cursorY;
    for (let y = 0; y < term.rows; ++y) {
      const line = buffer.getLine(buffer.viewportY + y);
      if (!line) continue;
      let start = -1;
      let background = pc[0];
      for (let x = 0; x <= term.cols; ++x) {
        const cell = x < term.cols ? line.getCell(x) : undefined;
        const blinking = cell !== undefined && cell.isBlink() !== 0;
        if (blinking && start < 0) {
          start = x;
          background = cell.isBgPalette() ? pc[cell.getBgColor() & 15] : pc[0];
        }
        if (!blinking && start >= 0) {
          const marker = term.registerMarker(buffer.viewportY + y - cursorRow);
          const cover = marker && term.registerDecoration({ marker, x: start, width: x - start, layer: 'top' });
          if (cover) {
            const colour = background;
            cover.onRender((element) => {
              element.classList.add('quorix-blink');
              element.style.backgroundColor = colour;
            });
            cover.onDispose(() => marker.dispose());
            blinkCovers.push(cover);
          }
          start = -1;
        }
      }
    }
  }
  term.onWriteParsed(() => {
    if (blinkPending) return;
    blinkPending = true;
    requestAnimationFrame(coverBlinkingCells);
  });

  // The door's blink is ESC [ 5 ; m, sent after the colour: blink on top of
  // that colour. xterm.js reads the empty last parameter as 0, a reset of
  // the colour too, so the page gives it ESC [ 5 m; a sequence split
  // between two messages waits for the rest.
  const doorBlink = [0x1b, 0x5b, 0x35, 0x3b, 0x6d];
  const xtermBlink = [0x1b, 0x5b, 0x35, 0x6d];
  let held = new Uint8Array(0);
  function withBlink(chunk) {
    const bytes = new Uint8Array(held.length + chunk.length);
    bytes.set(held);
    bytes.set(chunk, held.length);
    const out = [];
    let i = 0;
    for (; i < bytes.length; ++i) {
      if (bytes[i] === 0x1b) {
        let k = 0;
        while (k < doorBlink.length && i + k < bytes.length && bytes[i + k] === doorBlink[k]) ++k;
        if (k === doorBlink.length) {
          out.push(...xtermBlink);
          i += k - 1;
          continue;
        }
        if (i + k === bytes.length) break;
      }
      out.push(bytes[i]);
    }
    held = bytes.slice(i);
    return Uint8Array.from(out);
  }

  const address = new URL('door', window.location.href);
  address.protocol = window.location.protocol === 'https:' ? 'wss:' : 'ws:';
  const socket = new WebSocket(address);
  socket.binaryType = 'arraybuffer';
  const encoder = new TextEncoder();
  socket.addEventListener('open', () => say('Connected. Answer with the keys the screen names.', false));
  socket.addEventListener('message', (event) => {
    term.write(typeof event.data === 'string' ? event.data : withBlink(new Uint8Array(event.data)));
  });
  socket.addEventListener('close', (event) => {
    window.quorixDisconnected = true;
    const why = event.reason ? ' (' + event.reason + ')' : '';
    say('Disconnected' + why + '. Reload the page to play again.', true);
    term.write('\r\n\x1b[0;1;31m[ Disconnected ]\x1b[0m');
    term.options.cursorBlink = false;
  });
  term.onData((data) => {
    if (socket.readyState === WebSocket.OPEN) socket.send(encoder.encode(data));
  });
})();
