// The table of host file calls; empty until the host fills it.
#include "platform/dos/host_file_calls.h"

HostFileCalls HostFiles = {};
