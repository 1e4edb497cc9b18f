#pragma once
// What the fuzz targets share: one node directory for the whole run, made
// current (the DOS layer maps names in it), and a door reset to local play
// on the virtual clock before each input.
#include <cstddef>
#include <cstdint>
#include <string>

// Makes the node directory current on the first call; removed at exit.
void EnterNodeDirectory();
// A clean door: fresh state, blank screen, empty keyboard, the virtual clock,
// every file handle closed. The host pump types keyAnswer whenever the door
// polls, so every wait for a key ends at once.
void ResetLocalDoor(uint8_t keyAnswer);
// From now on the pump types these keys one at a time, then keyAnswer.
void TypeKeys(const std::string& keys);
void WriteNodeFile(const std::string& name, const uint8_t* data, size_t size);
void WriteNodeFile(const std::string& name, const std::string& bytes);
void RemoveNodeFile(const std::string& name);
