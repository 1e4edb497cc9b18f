// The stack of a line's codings.
#include "platform/lines/codings/line_coding.h"

void LineCodings::Push(std::unique_ptr<LineCoding> coding) {
  for (int b = 0; b < 256; ++b) {
    if (!coding->PassesAsIs(static_cast<uint8_t>(b))) Passing[b >> 6] &= ~(uint64_t{1} << (b & 63));
  }
  Codings.push_back(std::move(coding));
  Plain = false;
}

void LineCodings::Down(size_t from, std::string& text, ByteQueue& wire) {
  for (size_t i = from; i < Codings.size() && !text.empty(); ++i) {
    Spare.clear();
    Codings[i]->Encode(reinterpret_cast<const uint8_t*>(text.data()), text.size(), Spare);
    text.swap(Spare);
  }
  wire.Add(text);
}

void LineCodings::Start(ByteQueue& wire) {
  for (size_t i = 0; i < Codings.size(); ++i) {
    std::string opening;
    Codings[i]->Start(opening);
    Down(i + 1, opening, wire);
  }
}

void LineCodings::ToCaller(const uint8_t* bytes, size_t length, ByteQueue& wire) {
  if (Codings.empty()) {
    wire.Add(bytes, length);
    return;
  }
  Text.assign(reinterpret_cast<const char*>(bytes), length);
  Down(0, Text, wire);
}

void LineCodings::FromCaller(const uint8_t* bytes, size_t length, ByteQueue& data,
                             ByteQueue& wire) {
  if (Codings.empty()) {
    data.Add(bytes, length);
    return;
  }
  Text.assign(reinterpret_cast<const char*>(bytes), length);
  for (size_t i = Codings.size(); i-- > 0 && !Text.empty();) {
    Coded.clear();
    std::string reply;
    Codings[i]->Decode(reinterpret_cast<const uint8_t*>(Text.data()), Text.size(), Coded, reply);
    if (!reply.empty()) Down(i + 1, reply, wire);
    Text.swap(Coded);
  }
  data.Add(Text);
}
