#pragma once
// Signals: the handlers only note what arrived; the host pump acts on it.
// SIGHUP with a stdio line attached is a lost carrier; otherwise SIGHUP,
// SIGINT and SIGTERM end the run through the exit chain with
// SignalExitBase + the signal's number (129, 130, 143). SIGPIPE and SIGXFSZ
// are ignored, so that such a write fails with an error the DOS layer reports.
constexpr int SignalExitBase = 128;

void InstallSignalHandlers();
// A stdio line takes SIGHUP as its hang-up.
void SetStdioHangup(bool stdioLine);
// How to see that every caller's line has ended: a SIGHUP then is that end
// seen again (a BBS's pty sends one when the caller has gone), not a stop.
void SetLinesEndedCheck(bool (*linesEnded)());
// Act on what the handlers noted since the last call; may end the run.
void ActOnNotedSignals();
// The stdio line's hang-up: the BBS's SIGHUP is a lost carrier there. The
// pump notes it (ActOnNotedSignals); the stdio line reads it.
void NoteHangupSignal();
bool HangupSignalSeen();
// Forget an earlier hang-up (for tests).
void ClearHangupSignal();
