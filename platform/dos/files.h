#pragma once
// DOS file handles. Names are DOS names: "\" separates, a drive letter is
// mapped to a host directory (--drive), a relative name starts in the
// current directory, each component matches an existing entry
// case-insensitively (an exact match first), a new file gets its name as
// given. The access and sharing rules of the open-mode byte hold between
// processes. Every operation is a checkpoint and returns 0 or a DOS error.
#include <cstdint>
#include <string>

enum : uint16_t {
  DosOk = 0,
  DosInvalidFunction = 1,  // a seek origin above 2, or a position before the start
  DosFileNotFound = 2,
  DosPathNotFound = 3,
  DosTooManyOpenFiles = 4,
  DosAccessDenied = 5,
  DosInvalidHandle = 6,
  DosInsufficientMemory = 8,
  DosInvalidAccess = 12,
  DosWriteFault = 29,  // a write that could not complete (disk full, I/O error)
  DosReadFault = 30,
  DosGeneralFailure = 31,    // an I/O error where no read or write fault fits (an open, a create)
  DosSharingViolation = 32,  // an extended error: another open's sharing mode refused it
  DosLockViolation = 33,     // a lock file another open holds
  DosDiskFull = 39,          // no room on the disk (or over the user's quota)
  DosFileExists = 80,        // create-new over a name that is there
};

// How a call takes a symbolic link at the name (our extension).
enum class DosLinkRule : uint8_t {
  // As the call does by itself: an open follows it, a create-new never
  // does, a replace puts the file in the link's place.
  Host,
  // For a file that several users' doors share in one folder: the link is
  // followed only when its owner is this process's user or the owner of
  // the folder that holds it (the rule the kernel keeps in sticky folders),
  // and then kept: the call acts on the file it leads to. Any other link
  // makes the name unusable: 5, said once a run on standard error and in
  // the sysop's log.
  Trusted,
};

// Open-mode byte: bits 0-2 access (0 read, 1 write, 2 read/write), bits 4-6
// sharing (0 compatibility, 1 deny all, 2 deny write, 3 deny read, 4 deny none).
uint16_t DosOpen(const char* name, uint8_t mode, uint16_t& handle,
                 DosLinkRule links = DosLinkRule::Host);
// Create or cut to length 0; opened read/write in compatibility mode.
uint16_t DosCreate(const char* name, uint8_t attribute, uint16_t& handle);
// Create a file that does not exist yet (DOS's create-new): 80 when
// anything is at the name already, a symbolic link included, which is
// never followed. Opened read/write in compatibility mode. It is there at
// every DOS version: what it guards is host files that other processes
// share.
uint16_t DosCreateNew(const char* name, uint8_t attribute, uint16_t& handle,
                      DosLinkRule links = DosLinkRule::Host);
// The extended error of the last open or create that failed (DOS service
// 59h): 32 when another open's sharing mode refused it, where the call
// itself gave 5; else the call's own error.
uint16_t DosExtendedError();
// Take a lock file (ours): opened, or created empty when missing, and held
// for this handle alone against every other open, in this process or
// another, whatever the DOS version and by any user who can read it (it is
// created readable by every user); 33 while another holds it. Nothing is
// read or written through the handle; closing it, or the end of the
// process, gives the lock up.
uint16_t DosLockFile(const char* name, uint16_t& handle);
uint16_t DosRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& done);
// A short count in done with result 0 means the disk is full, as on DOS.
uint16_t DosWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t& done);
uint16_t DosClose(uint16_t handle);
// origin 0 start, 1 current, 2 end.
uint16_t DosSeek(uint16_t handle, int32_t offset, uint8_t origin, uint32_t& position);
uint16_t DosFileSize(uint16_t handle, uint32_t& size);
// Flush the file's data to the disk (so a later replace never shows a torn file).
uint16_t DosCommit(uint16_t handle);
// A name that is a symbolic link loses the link; what it points to is
// never touched.
uint16_t DosDelete(const char* name);
// Rename; the target must not exist (as on DOS).
uint16_t DosRename(const char* from, const char* to);
// Put from in place of to in one step, replacing to if it exists: readers
// see the old file or the new one, never a part. (Our extension.) With
// the trusted rule, a followed link at to stays: from goes in place at the
// file it leads to (on the same file system), and takes the replaced
// file's permission bits and group (its owner too where this process may).
uint16_t DosReplace(const char* from, const char* to, DosLinkRule links = DosLinkRule::Host);

// The host path a DOS name maps to, for messages and tests; empty and an
// error code when it does not map.
uint16_t DosHostPath(const char* name, std::string& hostPath);
// The same, and when the name does not map, why, in words for the sysop;
// hostPath is then where it would lead (empty for an unmapped drive).
uint16_t DosHostPath(const char* name, std::string& hostPath, std::string& why);

// Machine settings.
// For tests: every handle closed, and the refused links said forgotten.
void CloseAllDosHandles();
