#pragma once
// Writing a file whole: the bytes go to PATH.tmp beside it, made new (never
// through a link, never into a file already there), flushed to the disk,
// then put in PATH's place in one step, so that a reader sees the old file
// or the new one. What an earlier run left under PATH.tmp, a file or a
// link, is removed first, so it neither blocks nor redirects the write.
// A PATH that is a device or a FIFO (/dev/null, /dev/stdout) is written
// into as it is: a plain file renamed onto it would take the device's place.
#include <string>

// False with the reason in error (the file in place is then untouched).
bool WriteFileWhole(const std::string& path, const std::string& bytes, std::string& error);
