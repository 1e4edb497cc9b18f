#pragma once
// Small file and shell helpers the test programs share.
#include <string>

// The whole file's bytes; empty when it cannot be read.
std::string Slurp(const std::string& path);
// Replaces the file with these bytes.
void Spit(const std::string& path, const std::string& bytes);
// The text written times times over (script steps, long names).
std::string Repeat(const std::string& text, int times);
// The text as one single-quoted shell word.
std::string ShellQuote(const std::string& s);
// Runs the command under the shell and returns what it printed on stdout.
std::string RunShell(const std::string& command);
