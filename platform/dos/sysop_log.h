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
// One event; control characters in it show as '?' in the file.
void LogSysopEvent(const std::string& event);

// The door's events. Names and entries are the door's bytes (code page 437).
// comPort 0 is local play.
void LogCallerStart(const std::string& callerName, int comPort, long rate);
// A top-ten entry stored in the list, or not stored and why.
void LogTopTenEntry(bool stored, const std::string& entry, const std::string& detail);
// A DOS file call that failed: action is "open", "create", "read" or
// "write". Each file, call and error is logged once a run.
void LogFileFailure(const char* action, const char* dosName, const std::string& hostPath,
                    uint16_t dosError);
// A write that put only part of its bytes (the disk is full).
void LogShortWrite(const char* dosName, const std::string& hostPath, uint32_t put, uint32_t count);

// Why the run ends, for the end event. The first reason noted stands (a
// hang-up for unanswered questions stays that when the carrier then
// drops); a failure replaces it, since the exit code is then the failure's.
void NoteRunEnd(const std::string& why);
void NoteRunFailure(const std::string& why);
// The end event, "end exit CODE: WHY"; written once, at the machine's shutdown.
void LogRunEnd(int exitCode);

// The DOS error's name, for messages ("access denied").
const char* DosErrorName(uint16_t dosError);
