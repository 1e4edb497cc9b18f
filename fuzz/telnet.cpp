// The telnet decoder on a peer's bytes, split into the chunks one read may
// give: each chunk is a length byte (low 6 bits) and that many bytes; a set
// top bit sends the chunk back through the encoder too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/lines/codings/telnet_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TelnetCodec codec;
  std::string data_out;
  std::string toPeer;
  codec.Start(toPeer);
  size_t i = 0;
  while (i < size) {
    const uint8_t control = data[i++];
    size_t length = control & 0x3F;
    if (length > size - i) length = size - i;
    codec.Decode(data + i, length, data_out, toPeer);
    if (control & 0x80) codec.Encode(data + i, length, toPeer);
    i += length;
    // The data never holds more than the peer sent.
    if (data_out.size() > i) __builtin_trap();
  }
  return 0;
}
