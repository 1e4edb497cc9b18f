#pragma once
// The DOS sharing rules between opens of one file, in this process or in
// others, kept as byte locks on the open's host descriptor.
#include <cstdint>

// access 0 read, 1 write, 2 read/write; sharing 0 compatibility, 1 deny
// all, 2 deny write, 3 deny read, 4 deny none. Returns 0, or 5 when an open
// already there forbids this one or this one forbids it.
uint16_t TakeShareLocks(int fd, uint8_t access, uint8_t sharing, bool readOnlyFile);
// Whether any other open of the file holds it.
bool FileOpenElsewhere(int fd);
