#pragma once
// Attaching a line to a COM port (--comN=LINE): listen, connect, socket,
// stdio, tty, script, with the flags telnet/raw, utf8, capture=FILE, pace.
// Every line but tty gets a virtual Hayes modem between the UART and it.
#include <memory>
#include <string>

#include "platform/lines/base/line_spec.h"
#include "platform/lines/transports/transport.h"

// Parse and open the line, attach it to the UART of COM port com (1..4) and
// add its host agent. On failure: false and one clear line in error.
bool AttachComLine(int com, const std::string& lineSpec, std::string& error);

// Check a line's syntax only (for option parsing before anything opens).
bool CheckComLineSpec(const std::string& lineSpec, std::string& error);

// Close every attached line (at the end of the run).
void DetachComLines();

// DCD on the line of COM port com now (false when nothing is attached). A
// listen line has no carrier until its caller has connected.
bool ComLineHasCarrier(int com);

// What the sysop's log says of the line on COM port com: the caller's
// network address, and why its carrier has gone; empty for none.
std::string ComLineCallerAddress(int com);
std::string ComLineDropCause(int com);

// At least one line is attached and every one has lost its carrier (its
// caller gone, or the door's own hang-up).
bool ComLinesAllEnded();

struct UartLine;
// The attached line of the lowest COM port, and that port; false when
// none is attached.
bool FirstComLine(UartLine*& line, int& com);

// The lines that wait for their caller (a listen line before the call), as
// "HOST:PORT (COMn), ..."; empty when none waits.
std::string ComLinesAwaitingCallers();

// How a line of one kind gets its transport; the machine registers one for
// every kind but tty, a device of its own, so the registry names none.
using TransportOpener = std::unique_ptr<Transport> (*)(const LineSpec& lineSpec,
                                                       std::string& error);
void RegisterLineTransport(LineKind kind, TransportOpener open);
