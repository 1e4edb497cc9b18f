// The terminal key decoder on a stream of chunks: each chunk is a control
// byte and up to 63 bytes (its low 6 bits); bit 6 feeds them in one call
// rather than one by one, bit 7 lets the escape wait pass after them.
// Each input is decoded twice: as a UTF-8 terminal sends it, and as a
// terminal in a single-byte locale would (Latin-1's code points, with the
// bytes that locale leaves without a character at 0). fuzz/key_decoder.dict
// holds what real terminals send.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/localterm/key_decoder.h"

namespace {

struct SingleByteLocale {
  uint32_t HighBytes[128] = {};
  SingleByteLocale() {
    for (uint32_t b = 0xA0; b <= 0xFF; ++b) HighBytes[b - 0x80] = b;
  }
};

void Decode(const uint8_t* data, size_t size, const uint32_t* highBytes) {
  KeyDecoder decoder;
  decoder.HighBytes = highBytes;
  std::vector<DecodedKey> keys;
  size_t i = 0;
  while (i < size) {
    const uint8_t control = data[i++];
    size_t length = control & 0x3F;
    if (length > size - i) length = size - i;
    if (control & 0x40) {
      decoder.Feed(data + i, length, keys);
    } else {
      for (size_t k = 0; k < length; ++k) decoder.Feed(data[i + k], keys);
    }
    i += length;
    if (control & 0x80) {
      decoder.TimePassed(keys);
      if (decoder.Waiting()) __builtin_trap();  // nothing is awaited after the wait
    }
    if (decoder.ParamCount < 0 || decoder.ParamCount > KeyDecoder::MaxParams) __builtin_trap();
  }
  // One byte never makes more than one key.
  if (keys.size() > size) __builtin_trap();
  decoder.TimePassed(keys);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const SingleByteLocale latin1;
  Decode(data, size, nullptr);
  Decode(data, size, latin1.HighBytes);
  return 0;
}
