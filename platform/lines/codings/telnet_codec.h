#pragma once
// The server side of telnet over one connection: offers WILL ECHO, WILL SGA
// and WILL/DO BINARY, refuses everything else (libtelnet's RFC 1143 state
// keeps that free of loops), takes commands and subnegotiations out of the
// data, and turns the client's CR NUL and CR LF into one CR.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/lines/codings/line_coding.h"

struct telnet_t;

struct TelnetCodec : LineCoding {
  TelnetCodec();
  ~TelnetCodec() override;
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // The opening offers, appended to toPeer.
  void Start(std::string& toPeer) override;
  // Bytes from the peer: their data appended to data, any replies the
  // protocol calls for appended to toPeer. Sequences may be split anywhere.
  void Decode(const uint8_t* bytes, size_t length, std::string& data, std::string& toPeer) override;
  // Data for the peer, with 255 doubled, appended to toPeer.
  void Encode(const uint8_t* bytes, size_t length, std::string& toPeer) override;
  // Data goes out as it is but for IAC, which is doubled.
  bool PassesAsIs(uint8_t byte) const override { return Telnet && byte != 0xFF; }

 private:
  friend struct TelnetEvents;
  telnet_t* Telnet = nullptr;
  std::string* DataOut = nullptr;
  std::string* PeerOut = nullptr;
  bool AfterCr = false;                 // the last data byte was CR: a NUL or LF next is part of it
  bool SkippingSubnegotiation = false;  // an overlong SB's rest is not data
};
