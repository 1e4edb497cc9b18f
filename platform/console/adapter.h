#pragma once
// The display-adapter probe: is a graphics-capable (colour) adapter there?
// A machine setting (--adapter=color|mono), colour by default.
bool HasColourAdapter();
void SetColourAdapter(bool colour);
