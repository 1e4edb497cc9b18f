#pragma once
// quorixtg-web's server: serves the page from pageDir and runs a door for
// each caller until SIGTERM or SIGINT, then lets every door end as for a
// lost carrier. Returns the program's exit code.
#include <string>

#include "web/web_options.h"

int RunWebServer(const WebOptions& options, const std::string& pageDir);
