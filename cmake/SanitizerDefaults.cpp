// Compiled into every program and test program of a sanitizer build: leaks the leak checker
// is to pass over. Each is inside a system library, never in code of ours, and named as
// narrowly as the library's missing symbols allow.
extern "C" const char *__lsan_default_suppressions() {
    // libdbus keeps a buffer of its own for the life of the process (Qt opens the session bus
    // for the tray and the desktop's settings) and frees it only in dbus_shutdown, which no
    // Qt program calls.
    return "leak:libdbus-1.so\n";
}
