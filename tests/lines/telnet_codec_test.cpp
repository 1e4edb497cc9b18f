// The telnet decoder against golden streams, fed whole and split at every
// offset, the encoder's IAC doubling, and the bytes the codings pass as
// they are.
#include "platform/lines/codings/telnet_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/lines/codings/line_utf8.h"

namespace {

const char IAC = '\xFF', SB = '\xFA', SE = '\xF0', WILL = '\xFB', WONT = '\xFC', DO = '\xFD',
           DONT = '\xFE', NOP = '\xF1', AYT = '\xF6';

std::string S(std::initializer_list<char> bytes) {
  return std::string(bytes);
}

std::string Bytes(const std::string& s) {
  std::string out;
  char hex[4];
  for (unsigned char c : s) {
    snprintf(hex, sizeof hex, "%02X ", c);
    out += hex;
  }
  return out;
}

// Decodes in two pieces cut at split (npos: whole); the data that came out.
std::string DecodeSplit(const std::string& stream, size_t split, std::string* replies = nullptr) {
  TelnetCodec codec;
  std::string start, data, toPeer;
  codec.Start(start);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(stream.data());
  if (split > stream.size()) split = stream.size();
  codec.Decode(bytes, split, data, toPeer);
  codec.Decode(bytes + split, stream.size() - split, data, toPeer);
  if (replies) *replies = toPeer;
  return data;
}

TEST(TelnetCodec, GoldenStreamsDecodeAlikeAtEverySplit) {
  const struct {
    const char* Name;
    std::string Stream;
    std::string Data;
  } cases[] = {
      {"plain text", "hello", "hello"},
      {"IAC IAC is one 255", S({'a', IAC, IAC, 'b'}), S({'a', IAC, 'b'})},
      {"two-byte commands skipped", S({'a', IAC, NOP, 'b', IAC, AYT, 'c'}), "abc"},
      {"negotiation skipped", S({'x', IAC, DO, 1, IAC, WILL, 24, IAC, DONT, 31, 'y'}), "xy"},
      {"subnegotiation skipped", S({'1', IAC, SB, 24, 0, 'x', 't', 'e', 'r', 'm', IAC, SE, '2'}),
       "12"},
      {"IAC IAC inside SB stays inside", S({'a', IAC, SB, 24, IAC, IAC, 'q', IAC, SE, 'b'}), "ab"},
      {"CR NUL is one CR", S({'a', '\r', '\0', 'b'}), "a\rb"},
      {"CR LF is one CR", "a\r\nb", "a\rb"},
      {"lone CR stays", "a\rb", "a\rb"},
      {"CR CR LF", "\r\r\n", "\r\r"},
      {"LF alone stays", "a\nb", "a\nb"},
      {"NUL alone stays", S({'a', '\0', 'b'}), S({'a', '\0', 'b'})},
      {"CR then IAC IAC", S({'\r', IAC, IAC}), S({'\r', IAC})},
      {"CR, command, LF is still one CR", S({'\r', IAC, NOP, '\n'}), "\r"},
  };
  for (const auto& c : cases) {
    for (size_t split = 0; split <= c.Stream.size(); ++split) {
      SCOPED_TRACE(std::string(c.Name) + " split at " + std::to_string(split));
      EXPECT_EQ(Bytes(DecodeSplit(c.Stream, split)), Bytes(c.Data));
    }
  }
}

TEST(TelnetCodec, EveryByteFedAloneDecodesAsAWhole) {
  std::string stream = S({'A',  IAC, IAC, IAC, SB,  1,    2,    IAC, SE,  '\r',
                          '\0', IAC, DO,  3,   'B', '\r', '\n', IAC, NOP, 'C'});
  TelnetCodec codec;
  std::string start, data, toPeer;
  codec.Start(start);
  for (char c : stream) {
    uint8_t b = static_cast<uint8_t>(c);
    codec.Decode(&b, 1, data, toPeer);
  }
  EXPECT_EQ(Bytes(data), Bytes(S({'A', IAC, '\r', 'B', '\r', 'C'})));
}

TEST(TelnetCodec, OffersAtStartAndRefusesTheRestWithoutLoops) {
  TelnetCodec codec;
  std::string start;
  codec.Start(start);
  EXPECT_EQ(Bytes(start), Bytes(S({IAC, WILL, 1, IAC, WILL, 3, IAC, WILL, 0, IAC, DO, 0})));

  const struct {
    const char* Name;
    std::string Client;
    std::string Reply;
  } cases[] = {
      // Answers to our own offers close the negotiation: nothing more is said.
      {"agrees to our offers", S({IAC, DO, 1, IAC, DO, 3, IAC, DO, 0, IAC, WILL, 0}), ""},
      {"unknown WILL refused once", S({IAC, WILL, 24}), S({IAC, DONT, 24})},
      {"unknown DO refused once", S({IAC, DO, 31}), S({IAC, WONT, 31})},
      {"refusal of a refusal is silent", S({IAC, WONT, 24, IAC, DONT, 31}), ""},
      {"client wants to echo: refused", S({IAC, WILL, 1}), S({IAC, DONT, 1})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string data, replies;
    TelnetCodec fresh;
    std::string ignored;
    fresh.Start(ignored);
    fresh.Decode(reinterpret_cast<const uint8_t*>(c.Client.data()), c.Client.size(), data, replies);
    EXPECT_EQ(Bytes(replies), Bytes(c.Reply));
    EXPECT_EQ(data, "");
  }
}

TEST(TelnetCodec, FloodsAndLongSubnegotiationsLoseNoData) {
  // A flood of commands and a subnegotiation far beyond any buffer, with
  // text on both sides: only the text comes out, whole.
  std::string stream = "before";
  for (int i = 0; i < 20000; ++i) stream += S({IAC, NOP});
  stream += S({IAC, SB, 24});
  stream += std::string(100000, 'x');
  stream += S({IAC, SE});
  stream += "after";
  for (int i = 0; i < 5000; ++i) stream += S({IAC, IAC});
  std::string expected =
      "before"
      "after" +
      std::string(5000, IAC);
  for (size_t split : {size_t(0), stream.size() / 3, stream.size() - 3}) {
    SCOPED_TRACE("split at " + std::to_string(split));
    std::string data = DecodeSplit(stream, split);
    EXPECT_EQ(data.size(), expected.size());
    EXPECT_TRUE(data == expected) << Bytes(data.substr(0, 40));
  }
}

TEST(TelnetCodec, EncodeDoublesEvery255) {
  TelnetCodec codec;
  std::string out;
  std::string data = S({'a', IAC, 'b', IAC, IAC});
  codec.Encode(reinterpret_cast<const uint8_t*>(data.data()), data.size(), out);
  EXPECT_EQ(Bytes(out), Bytes(S({'a', IAC, IAC, 'b', IAC, IAC, IAC, IAC})));
}

// The line sends a byte a coding says it passes as it is without asking the
// coding: for every byte, that must be what Encode would have sent, and the
// door's plain text and colour sequences must be among them.
TEST(LineCodings, ABytePassedAsItIsIsWhatEncodeSends) {
  TelnetCodec telnet;
  Utf8Coding utf8;
  for (LineCoding* coding : {static_cast<LineCoding*>(&telnet), static_cast<LineCoding*>(&utf8)}) {
    for (int b = 0; b < 256; ++b) {
      const uint8_t byte = static_cast<uint8_t>(b);
      std::string out;
      coding->Encode(&byte, 1, out);
      if (coding->PassesAsIs(byte)) EXPECT_EQ(Bytes(out), Bytes(std::string(1, char(b)))) << b;
    }
    for (uint8_t byte : {uint8_t{'A'}, uint8_t{'\r'}, uint8_t{'\n'}, uint8_t{0x1B}, uint8_t{'['}})
      EXPECT_TRUE(coding->PassesAsIs(byte)) << int(byte);
  }
  EXPECT_FALSE(telnet.PassesAsIs(0xFF));
  EXPECT_FALSE(utf8.PassesAsIs(0xB3));
}

}  // namespace

namespace {

// Streams made mostly of the bytes that matter to the protocol decode the
// same whether fed whole or in random pieces.
TEST(TelnetCodec, RandomStreamsDecodeAlikeHoweverCut) {
  const char alphabet[] = {'\xFF', '\xFA', '\xF0', '\xFB', '\xFD', '\xF1',
                           '\r',   '\n',   '\0',   'a',    1,      24};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  for (int round = 0; round < 300; ++round) {
    std::string stream;
    size_t length = next() % 200;
    for (size_t i = 0; i < length; ++i) stream.push_back(alphabet[next() % sizeof alphabet]);
    std::string whole = DecodeSplit(stream, stream.size());
    TelnetCodec codec;
    std::string start, data, toPeer;
    codec.Start(start);
    size_t at = 0;
    while (at < stream.size()) {
      size_t piece = 1 + next() % 7;
      piece = std::min(piece, stream.size() - at);
      codec.Decode(reinterpret_cast<const uint8_t*>(stream.data()) + at, piece, data, toPeer);
      at += piece;
    }
    ASSERT_EQ(Bytes(data), Bytes(whole)) << "stream " << Bytes(stream);
  }
}

}  // namespace
