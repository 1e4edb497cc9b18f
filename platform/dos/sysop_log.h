#pragma once
// The sysop's log (--log=FILE): one line per event,
//   YYYY-MM-DD HH:MM:SS NODE-FOLDER EVENT
// each written whole with one write() on a file opened for appending, so
// that every node may share one log. The door and the DOS layer call this
// to note events; the host opens the file and writes the lines
// (platform/host/core/sysop_log_file.h). Without a log every call does nothing.
#include <cstdint>
#include <string>

// Where the lines go: the host's writer of one event (it adds the date, the
// time and the node folder); nullptr when there is no log.
using SysopLogWriter = void (*)(const std::string& event);
void SetSysopLogWriter(SysopLogWriter writer);
bool SysopLogOpen();
// The COM lines as given (--com1 .. --com4), named in the start event.
void SetSysopLogLines(const std::string (&lines)[4]);
// What the host knows of the line on a COM port: the caller's address on
// a network line, and why the line lost its carrier; empty for nothing.
using ComLineFact = std::string (*)(int com);
void SetSysopLogLineFacts(ComLineFact callerAddress, ComLineFact dropCause);
// The node number a door information file gave (0: none), for the start event.
void SetSysopLogNode(int node);
// One event; control characters in it show as '?' in the file.
void LogSysopEvent(const std::string& event);

// The door's events. Names and entries are the door's bytes (code page 437).
// The start: a remote caller on comPort, or local play; local play while a
// line is attached is also said on standard error, since a caller on that
// line sees nothing.
void LogCallerStart(const std::string& callerName, bool remote, int comPort, long rate);
// A top-ten entry stored in the list, or not stored and why.
void LogTopTenEntry(bool stored, const std::string& entry, const std::string& detail);
// An entry the caller was congratulated for and that is being stored: an
// end of the run before its verdict logs it as not stored, before the end.
void NoteTopTenPending(const std::string& entry);
// The colour copy (its DOS name) was left behind the list, and why.
void LogColourCopyBehind(const std::string& dosName, const std::string& why);
// The game's score, read at the end (right and wrong answers so far), and
// what became of its place in the list ("not above the lowest entry").
void NoteGameScore(const int16_t* right, const int16_t* wrong);
void NoteTopTenOutcome(const std::string& outcome);
// A DOS file call that failed: action is "open", "create", "read" or
// "write". Each file, call and error is logged once a run.
void LogFileFailure(const char* action, const char* dosName, const std::string& hostPath,
                    uint16_t dosError);
// A write that put only part of its bytes (the disk is full); once a file.
void LogShortWrite(const char* dosName, const std::string& hostPath, uint32_t put, uint32_t count);
// While held, file failures are not logged but kept: the first one held
// is said by whoever holds them, in one line of its own (the top-ten
// update's verdict). Holding again starts afresh.
void HoldFileFailures(bool hold);
std::string FirstHeldFileFailure();
// A DOS call that failed, for a message: "CALL DOSNAME (HOSTPATH): DOS
// error N, what", with a note when a folder stands at the name or the
// file is read-only.
std::string FileFailureText(const std::string& call, const char* dosName, uint16_t dosError);

// Why the run ends, for the end event. The first reason noted stands (a
// hang-up for unanswered questions stays that when the carrier then
// drops); a failure replaces it, since the exit code is then the failure's.
void NoteRunEnd(const std::string& why);
void NoteRunFailure(const std::string& why);
// The carrier on the door's port is gone: the end's reason, with the
// line's cause where the host knows it.
void NoteCarrierLost(int comPort);
// The end event, "end exit CODE: WHY"; written once, at the machine's shutdown.
void LogRunEnd(int exitCode);

// The DOS error's name, for messages ("access denied").
const char* DosErrorName(uint16_t dosError);
