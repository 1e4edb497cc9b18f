#pragma once
// "You have been playing N minutes with M remaining." in the time colour.
void ShowTimeReport();
