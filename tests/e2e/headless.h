#pragma once
// The real binary's arguments for a headless local game: no console, the
// virtual clock on a fixed date, fixed random numbers, keys from keys.txt
// and the last screen kept in screen.txt.
#include <string>
#include <vector>

inline const std::vector<std::string> kHeadless = {"--console=none",    "--clock=virtual@10:00:00",
                                                   "--date=2026-12-22", "--seed=7",
                                                   "--keys=keys.txt",   "--screen=screen.txt"};

inline std::vector<std::string> With(std::vector<std::string> args,
                                     const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}
