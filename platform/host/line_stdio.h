#pragma once
// The stdio line's hang-up: the BBS's SIGHUP is a lost carrier there. The
// host core's signal handler calls this (it only sets a flag).
void NoteHangupSignal();
// Forget an earlier hang-up (for tests).
void ClearHangupSignal();
