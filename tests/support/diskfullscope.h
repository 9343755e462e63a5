#pragma once

#include <QString>

// A disk that is full past a given size, for this process while the scope
// lives. On Unix a lowered file-size limit (RLIMIT_FSIZE) makes any write
// past it fail, or, with EndsProcess, makes the kernel end the process inside
// the write, as a kill or a power loss would leave it. Windows has no such
// limit: there the writes go to a small disk of that size that the test's
// runner mounted (scripts/windows/wine-run.sh, from GUIJIQI_SMALL_DISK_KB in
// tests/CMakeLists.txt).
class DiskFullScope
{
public:
    enum OnFull { WriteFails, EndsProcess };

    // The folder to write in for the full disk: folder itself where the
    // limit is the process's, the small disk on Windows (empty when none).
    static QString folder(const QString &folder);
    // Whether a full disk can end the process (Unix's signal), and the exit
    // code the process then has.
    static bool canEndProcess();
    static int endedProcessExitCode();

    explicit DiskFullScope(qint64 bytes, OnFull onFull = WriteFails);
    ~DiskFullScope();
    DiskFullScope(const DiskFullScope &) = delete;
    DiskFullScope &operator=(const DiskFullScope &) = delete;

    // Whether writes past bytes fail (or end the process) now.
    bool isActive() const { return active; }

private:
    bool active = false;
    bool restore = false;
    quint64 savedLimit = 0;
    void (*savedHandler)(int) = nullptr;
};

// Why a test of a full disk skips where folder() is empty.
#define DISK_FULL_UNAVAILABLE "Windows has no file-size limit for a process, and no small disk was mounted to fill"
