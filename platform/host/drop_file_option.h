#pragma once
// --dropfile: the BBS's own drop file in place of the door information
// file. The caller it describes becomes the door information file the door
// reads, served from memory (nothing is written in the node folder), and
// the line it names is attached to the caller's port unless a --comN is
// given.
#include <string>

#include "dropfile/drop_files.h"
#include "platform/host/machine_options.h"

// Reads o.DropFile; fills in o.ComLines with the line it names when none is
// given, and puts the door information file in place under
// doorInformationName. false with one line for standard error and the log.
bool TakeDropFile(MachineOptions& o, const char* doorInformationName, std::string& error);

// The line option for the caller a drop file describes, and the COM port it
// goes on; false with the reason when it names none (a remote caller with
// no port). utf8: the BBS reads the door's output as UTF-8 (never on a
// serial line).
bool DropFileLine(const CallerInfo& info, bool utf8, int& com, std::string& line,
                  std::string& error);
