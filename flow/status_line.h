#pragma once
// The sysop's status line on row 25 of the local screen.
void DrawStatusLine();
bool HasGraphicsAdapter();
