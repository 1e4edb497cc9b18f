#pragma once
// What the machine may ask of an attached COM line beyond the UART.

// DCD on the line of COM port com now (false when nothing is attached). A
// listen line has no carrier until its caller has connected.
bool ComLineHasCarrier(int com);
