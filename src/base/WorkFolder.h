// The working folder of one running program. Every copy of the program has
// a folder of its own inside the user's private working folder, so two
// copies never share (or delete) each other's working files; the names of
// the files inside stay the same in every copy.
#pragma once

#include <string>

namespace quarvane {

class WorkFolder {
public:
    // Makes root a private folder (mode 0700) if it is not one, removes the
    // folders that programs no longer running left in it, and makes a new
    // private folder for this program, held by a lock for as long as the
    // object lives. The folder appears under its name only with its lock
    // held, so another program starting meanwhile never takes it for
    // abandoned. Throws SystemError.
    static WorkFolder create(const std::string& root);

    WorkFolder(WorkFolder&& other) noexcept;
    WorkFolder& operator=(WorkFolder&&) = delete;
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    // Removes the folder and everything in it, unless keep() was called.
    ~WorkFolder();

    const std::string& path() const { return mPath; }
    // Leaves the folder and its files in place at the end (debug mode);
    // the next program to start removes it.
    void keep() { mKeep = true; }

    // The root a program without a root of its own (the command line) uses:
    // "quarvane/work" in $XDG_RUNTIME_DIR, which is private and emptied at
    // logout, else "quarvane-<uid>" in the temporary folder.
    static std::string defaultRoot();

    // The prefix of the folders inside root.
    static constexpr const char* kPrefix = "session-";
    // The lock file inside each folder.
    static constexpr const char* kLockName = ".lock";

    // Sets a call that create() makes while its folder is starting: made,
    // its lock file there but not locked yet. nullptr removes it. For tests
    // only (another program's start-up at that moment).
    static void setStartingHookForTests(void (*hook)());

private:
    WorkFolder(std::string path, int lockFd) : mPath(std::move(path)), mLockFd(lockFd) {}

    std::string mPath;
    int mLockFd = -1;
    bool mKeep = false;
};

} // namespace quarvane
