#pragma once
// What the sysop's tool does to the top-ten list. Each change takes the
// door's update lock, reads the list as the file holds it, and writes the
// list and its colour copy as the door does, so that it never meets a
// node's update halfway and no reader sees a part of a file.
#include <cstdint>
#include <string>

#include "base/short_text.h"
#include "topten/hall_of_fame.h"

enum class ListChange : uint8_t {
  Remove,   // one place's entry out, the places under it up one
  Reset,    // every place the placeholder
  Archive,  // the winners to the hall of fame, then as Reset
};

struct ListChangeResult {
  const char* Why = nullptr;  // null when the change was made; else what kept it out
  bool ColourBehind = false;  // the colour copy could not be written with the list
  std::string Failure;        // the file call that failed, when one made the change fail
                              // or left the colour copy behind
  ShortText<255> Removed;     // Remove: the entry taken out
  HallArchive Hall;           // Archive
};

// Why a Remove is refused when the place holds the placeholder.
extern const char* const PlaceHoldsNoEntry;

// place: 1 to 10, for Remove.
ListChangeResult ChangeTopTen(ListChange change, int place);
