#pragma once
// --ask-name: the caller on the line is asked for a name before the door
// starts, and the door reads that name in its door information file (the
// node folder's, or the one --dropfile serves), served from memory so that
// the folder's file stays as the host wrote it.
#include <string>

// Reads the door information file the door will read, under its name in
// the current directory, before any caller is asked. false with one line
// for standard error when there is none to put a name in.
bool ReadDoorInformationForName(const char* doorInformationName, std::string& text,
                                std::string& error);

// Asks the caller on the lowest attached COM line and, when a name is
// given, serves text with that name in its place; otherwise the door reads
// the file as it was. false with the reason when the file cannot be served.
bool AskCallerNameForDoor(double timeoutSeconds, const char* doorInformationName,
                          const std::string& text, std::string& error);
