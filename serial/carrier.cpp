#include "serial/carrier.h"

const ShortText<3> HangUpEscape("\x01\x01\x01");

bool CarrierPresent() {
  return true;
}
bool CheckCarrier() {
  return true;
}
void HangUp() {}
void WaitSeconds(double) {}
void SendText(const ShortText<255>&) {}
void SendLine(const ShortText<255>&) {}
uint8_t ReadReceived() {
  return 0xFF;
}
