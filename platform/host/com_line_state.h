#pragma once
// What the machine may ask of an attached COM line beyond the UART.

// DCD on the line of COM port com now (false when nothing is attached). A
// listen line has no carrier until its caller has connected.
bool ComLineHasCarrier(int com);

// Pumps the machine until every attached line has had its caller (a listen
// line's caller connected; every other line has one from the start) or has
// ended. For a door that must not start before its caller is there.
void WaitForComLineCallers();
