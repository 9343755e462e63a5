// A stand-in for guijiqi-extract that misbehaves on request, for the tests of
// the extraction job's limits: extractstub ARGUMENT MODE, as the job passes
// the file and the type.
//   sleep              never ends
//   crash              dies of a fault
//   flood              writes text without end
//   allocate MB        allocates and touches MB megabytes, then ends with text
//   tick FILE          appends to FILE every 20 ms, without end
//   exit N             ends with exit code N
//   stopped            is stopped as from outside (Linux: SIGKILL; Windows: ended with code 1)

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    const std::string argument = argv[1];
    const std::string mode = argv[2];
    if (mode == "sleep") {
        for (;;)
            std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (mode == "stopped") {
#ifdef _WIN32
        TerminateProcess(GetCurrentProcess(), 1);
#else
        raise(SIGKILL);
#endif
    }
    if (mode == "crash") {
        std::fputs("about to crash\n", stderr);
        std::fflush(stderr);
        volatile int *nowhere = nullptr;
        *nowhere = 1;
        return 0;
    }
    if (mode == "flood") {
        const std::string line(4096, 'x');
        for (;;)
            std::fwrite(line.data(), 1, line.size(), stdout);
    }
    if (mode == "allocate") {
        try {
            std::vector<char *> blocks;
            for (long i = 0; i < std::atol(argument.c_str()); ++i) {
                blocks.push_back(new char[1 << 20]);
                std::memset(blocks.back(), 1, 1 << 20);
            }
            std::fputs("allocated", stdout);
            return 0;
        } catch (const std::bad_alloc &) {
            std::fputs("out of memory\n", stderr);
            return 12;
        }
    }
    if (mode == "tick") {
        for (;;) {
            if (FILE *f = std::fopen(argument.c_str(), "ab")) {
                std::fputc('.', f);
                std::fclose(f);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (mode == "exit")
        return std::atoi(argument.c_str());
    return 2;
}
