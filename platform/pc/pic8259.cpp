#include "platform/pc/pic8259.h"

#include "platform/pc/checkpoint.h"

Pic8259 MasterPic;

namespace {

constexpr uint16_t MaskPort = 0x21;

}  // namespace

uint8_t Pic8259::Read(uint16_t port) {
  if (port == MaskPort) return Imr;
  return ReadIsr ? Isr : Irr;
}

void Pic8259::Write(uint16_t port, uint8_t value) {
  if (port == MaskPort) {
    Imr = value;
  } else if ((value & 0x18) == 0x08) {
    // OCW3: bit 1 says whether bit 0 picks the register read at 20h.
    if (value & 0x02) ReadIsr = (value & 0x01) != 0;
  } else if ((value & 0x18) == 0) {  // else initialisation words: the BIOS has done that
    switch (value & 0xE0) {
      case 0x20:
        return EndOfInterrupt();
      case 0x60:  // specific EOI
        Isr &= static_cast<uint8_t>(~(1u << (value & 0x07)));
        break;
      default:
        break;
    }
  }
  // The mask or the lines in service may have let a request through.
  NoteInterruptMayBeDue();
}

void Pic8259::SetLine(int line, bool high) {
  if (line < 0 || line > 7) return;
  const auto bit = static_cast<uint8_t>(1u << line);
  if (!high)
    Lower(bit);
  else if (!(Lines & bit))
    Raise(bit);
}

int Pic8259::PendingLine() const {
  // Line 0 has the highest priority: the lowest bit of the requests.
  return Requested() ? HighestRequest() : -1;
}

void Pic8259::Acknowledge(int line) {
  if (line < 0 || line > 7) return;
  Irr &= static_cast<uint8_t>(~(1u << line));
  Isr |= static_cast<uint8_t>(1u << line);
}

void Pic8259::Reset() {
  *this = Pic8259{};
}
