#pragma once

// While it lives, the calling thread reads and writes at the operating
// system's lowest I/O priority (the idle class on Linux, background mode on
// Windows), so that a long read yields the disk to everything else. The
// destructor gives the thread back its priority: pool threads are reused.
class LowIoPriority
{
public:
    LowIoPriority();
    ~LowIoPriority();
    LowIoPriority(const LowIoPriority &) = delete;
    LowIoPriority &operator=(const LowIoPriority &) = delete;

    // Whether the system took the request.
    bool isLowered() const { return lowered; }

private:
    bool lowered = false;
    int previous = 0;
};
