// Linked only into the training door of a profile-guided build: the door
// ends with _Exit, which skips the writer of gcov's counts, so the link
// wraps _Exit with this, which writes them first.
extern "C" void __gcov_dump(void);
extern "C" [[noreturn]] void __real__Exit(int code);

extern "C" [[noreturn]] void __wrap__Exit(int code) {
  __gcov_dump();
  __real__Exit(code);
}
