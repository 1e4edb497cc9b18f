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
// Act on what the handlers noted since the last call; may end the run.
void ActOnNotedSignals();

// How a hang-up signal on a line that is not stdio learns whether every
// attached line had already ended (the machine passes the lines' own
// test): it then ends nothing, as the door is leaving by itself.
void SetLinesEndedTest(bool (*linesEnded)());

// The stdio line's hang-up: the BBS's SIGHUP is a lost carrier there. The
// pump notes it (ActOnNotedSignals); the stdio line reads it.
void NoteHangupSignal();
bool HangupSignalSeen();
// Forget an earlier hang-up (for tests).
void ClearHangupSignal();
