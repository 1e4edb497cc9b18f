#include "serial/interrupt_service.h"

void ChainEntry1() {}
void ChainEntry2() {}
void ChainEntry3() {}
void ChainEntry4() {}
void ServiceChain(uint16_t) {}
void StartTransmit(uint16_t) {}
void ResumeRemote(uint16_t) {}
void StopRemote(uint16_t) {}
void SetDtr(uint16_t, bool) {}
void SetRts(uint16_t, bool) {}
void FlushInput(uint16_t) {}
bool PutByte(uint16_t, uint8_t) {
  return true;
}
bool GetByte(uint16_t, uint8_t&) {
  return false;
}
bool InputWaiting() {
  return false;
}
