#pragma once
// The door ends through ExitWithCode, which ends the process: a target that
// runs code that may end the door runs it here, where the end comes back
// as a return instead, so that libFuzzer goes on to the next input.
//
// The way back is a longjmp over the door's frames, which hold plain
// structs and fixed buffers; the exit chain and the machine's last steps
// have run by then, as at any end.

// Runs body. Returns the exit code when the door ended, -1 when body
// returned without ending it.
int RunUntilExit(void (*body)());
