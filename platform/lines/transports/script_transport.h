#pragma once
// A scripted caller as a transport: what the door sends is matched by
// expect, send types into the door's line, hangup ends the connection.
// name is the script's file name for the "FILE:LINE:" of its messages.
#include <memory>
#include <string>
#include <vector>

#include "platform/lines/transports/transport.h"
#include "platform/script/script.h"

std::unique_ptr<Transport> MakeScriptTransport(std::vector<ScriptStep> steps,
                                               const std::string& name);
std::unique_ptr<Transport> MakeScriptTransport(std::vector<ScriptStep> steps);
// script:FILE, read and checked as a caller's script; nullptr and the
// reason in error when it cannot be.
std::unique_ptr<Transport> OpenScriptTransport(const std::string& path, std::string& error);
