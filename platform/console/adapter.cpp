#include "platform/console/adapter.h"

namespace {
bool colourAdapter = true;
}

bool HasColourAdapter() {
  return colourAdapter;
}
void SetColourAdapter(bool colour) {
  colourAdapter = colour;
}
