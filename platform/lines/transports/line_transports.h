#pragma once
// The transports a COM line can run over, one file each. On failure each
// returns nullptr and one line in error.
#include <memory>
#include <string>

#include "platform/lines/transports/transport.h"

// A connected stream socket; the transport owns fd from now on.
std::unique_ptr<Transport> MakeStreamTransport(int fd);

// socket:FD, an inherited descriptor checked to be a connected stream socket.
std::unique_ptr<Transport> MakeSocketTransport(int fd, std::string& error);

// listen:[HOST:]PORT: bound and listening at once; the one caller is taken
// without waiting at the pumps that follow. Port 0 takes any free port,
// given back in boundPort.
std::unique_ptr<Transport> MakeListenTransport(const std::string& host, int port,
                                               std::string& error, int* boundPort = nullptr);

// connect:HOST:PORT.
std::unique_ptr<Transport> MakeConnectTransport(const std::string& host, int port,
                                                std::string& error);

// stdio: the caller on standard input and output (put in raw mode when a
// terminal; restored at close).
std::unique_ptr<Transport> MakeStdioTransport(std::string& error);
// The same over any two descriptors (for tests; they are not closed).
std::unique_ptr<Transport> MakeStdioTransportOn(int inFd, int outFd, std::string& error);
