#pragma once
// Reading what a door sends on a descriptor (a socket, a pty's master) until
// a text has come, within a bound of real time.
#include <string>

// Appends what fd gives to seen until seen holds text at or after `from`:
// true then. False when the bound runs out, or when fd ends (ended is set).
bool ReadUntil(int fd, std::string& seen, const std::string& text, size_t from, int boundSeconds,
               bool* ended = nullptr);
