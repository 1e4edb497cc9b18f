#pragma once
// The page's files: a fixed list of names under the page folder, each with
// its type, served with a Content-Security-Policy that lets the page run
// only what this server sends.
#include <string>

struct PageFile {
  std::string Body;
  const char* ContentType = nullptr;
};

// The file for a request's target ("/" is index.html); false for any other.
bool FindPageFile(const std::string& pageDir, const std::string& target, PageFile& file);

// Scripts, styles, fonts and the WebSocket from this server alone; no
// frames, no plug-ins, no inline script. The terminal draws its colours
// and its character grid with style rules it makes as it runs, so styles
// may be inline; no style can run code.
constexpr const char* PageSecurityPolicy =
    "default-src 'none'; script-src 'self'; style-src 'self' 'unsafe-inline'; font-src 'self'; "
    "img-src 'self'; connect-src 'self'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";
