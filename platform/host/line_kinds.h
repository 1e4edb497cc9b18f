#pragma once
// Which transport serves each kind of COM line: registered with the line
// registry before any line opens (the machine does it at start; a test that
// attaches lines by itself calls it too).
void RegisterLineTransports();
