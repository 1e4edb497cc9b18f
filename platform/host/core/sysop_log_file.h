#pragma once
// The sysop's log file: opened once for appending, each event written as
// one whole line with one write(), after the date, the time and the node
// folder (platform/dos/sysop_log.h has the events).
#include <string>

// A --log that names no file at all (a directory, or a path ending in "/"):
// a bad option, said in error.
bool LogPathNamesNoFile(const std::string& path, std::string& error);

// Opens the log (created when missing) and makes it the log's writer; false
// with one line in error when it cannot be opened or is not a regular file.
// A log the door creates in a folder its group may write is made writable
// by that group, so that nodes running as other users of the group can
// append to it whatever their umask. The node folder is the current
// directory at this call.
bool OpenSysopLog(const std::string& path, std::string& error);

// A line for standard error ("quorixtg: what") as the log's end reason
// ("error: what").
std::string ErrorReason(const std::string& line);
