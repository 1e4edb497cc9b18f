#pragma once
// Users and hosts looked up by name (a link owner's name in a message, a
// connect: or listen: host): a program linked whole (no dynamic loader ran:
// AT_BASE is 0) asks only the sources glibc holds itself, since another
// source nsswitch.conf names (mDNS, systemd's users) would be loaded as a
// module built for the shared glibc, which need not be the one linked in.
// Done at the first lookup, so that a start that looks nothing up reads no
// nsswitch.conf.
#include <nss.h>
#include <sys/auxv.h>

inline void KeepLookupsInTheProgram() {
  static const bool kept = [] {
    if (getauxval(AT_BASE) != 0) return false;
    __nss_configure_lookup("passwd", "files");
    __nss_configure_lookup("group", "files");
    __nss_configure_lookup("hosts", "files dns");
    return true;
  }();
  static_cast<void>(kept);
}
