// Telnet through libtelnet; the NVT end-of-line rule is ours, since the
// library passes CR NUL and CR LF through as data.
#include "platform/lines/codings/telnet_codec.h"

#include <cstddef>
#include <cstring>

#include <libtelnet.h>

namespace {

const telnet_telopt_t ServerOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

// The library's events, with the codec's state at hand.
struct TelnetEvents {
  static void TakeData(TelnetCodec& codec, const char* buffer, size_t size);
  static void On(telnet_t*, telnet_event_t* event, void* user);
};

void TelnetEvents::TakeData(TelnetCodec& codec, const char* buffer, size_t size) {
  if (!codec.DataOut) return;
  if (codec.SkippingSubnegotiation) return;
  for (size_t i = 0; i < size; ++i) {
    char c = buffer[i];
    if (codec.AfterCr && (c == '\0' || c == '\n')) {
      codec.AfterCr = false;
      continue;
    }
    codec.AfterCr = c == '\r';
    codec.DataOut->push_back(c);
  }
}

void TelnetEvents::On(telnet_t*, telnet_event_t* event, void* user) {
  TelnetCodec& codec = *static_cast<TelnetCodec*>(user);
  switch (event->type) {
    case TELNET_EV_DATA:
      TakeData(codec, event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      if (codec.PeerOut) codec.PeerOut->append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      // The library gives up on a subnegotiation longer than its buffer and
      // passes the rest of it on as data: that is dropped up to its IAC SE.
      // (0.21 leaves the event's error code unset; its message tells.)
      if (event->error.msg && std::strstr(event->error.msg, "buffer size limit"))
        codec.SkippingSubnegotiation = true;
      break;
    case TELNET_EV_IAC:
      if (event->iac.cmd == TELNET_SE) codec.SkippingSubnegotiation = false;
      break;
    default:
      // Commands, negotiation results, subnegotiations and the library's
      // complaints about malformed sequences carry nothing for the door.
      break;
  }
}

TelnetCodec::TelnetCodec() {
  Telnet = telnet_init(ServerOptions, TelnetEvents::On, 0, this);
}

TelnetCodec::~TelnetCodec() {
  if (Telnet) telnet_free(Telnet);
}

void TelnetCodec::Start(std::string& toPeer) {
  if (!Telnet) return;
  PeerOut = &toPeer;
  telnet_negotiate(Telnet, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(Telnet, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(Telnet, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(Telnet, TELNET_DO, TELNET_TELOPT_BINARY);
  PeerOut = nullptr;
}

void TelnetCodec::Decode(const uint8_t* bytes, size_t length, std::string& data,
                         std::string& toPeer) {
  if (!Telnet || length == 0) return;
  DataOut = &data;
  PeerOut = &toPeer;
  telnet_recv(Telnet, reinterpret_cast<const char*>(bytes), length);
  DataOut = nullptr;
  PeerOut = nullptr;
}

void TelnetCodec::Encode(const uint8_t* bytes, size_t length, std::string& toPeer) {
  if (!Telnet || length == 0) return;
  PeerOut = &toPeer;
  telnet_send(Telnet, reinterpret_cast<const char*>(bytes), length);
  PeerOut = nullptr;
}
