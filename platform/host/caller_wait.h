#pragma once
// Pumps the machine until every attached line has had its caller (a listen
// line's caller connected; every other line has one from the start) or has
// ended, with a line on the local terminal saying where it waits. For a
// door that must not start before its caller is there.
void WaitForLineCallers();
