// The store folder's lock. A program holds it while it reads, changes and writes back one of
// the folder's files (a settings file, the protection key), so programs saving at the same
// moment take turns instead of losing each other's values. Reading needs no lock: every file
// there is replaced whole in one step.
#pragma once

namespace settings {

class StoreLock {
public:
    // Waits until no other program holds the lock. Throws basic::RuntimeError when the folder
    // cannot be made or locked.
    StoreLock();
    ~StoreLock();
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

private:
    int descriptor_ = -1;
};

} // namespace settings
