// Another workstation for the tests, as a process of its own: it opens the
// shared lock file, takes the byte locks it is given, says "locked" (or
// "busy" and ends when one is held elsewhere), and keeps them until its input
// closes.
//
//     lock_holder <lock file> <offset>...

#include "platform/byte_range_lock.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fputs("usage: lock_holder <lock file> <offset>...\n", stderr);
        return 2;
    }
    qm::ByteRangeLockFile file;
    if (!file.open(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        if (file.lock(std::strtoll(argv[i], nullptr, 10)) != qm::ByteRangeLockFile::Attempt::Taken) {
            std::puts("busy");
            std::fflush(stdout);
            return 1;
        }
    }
    std::puts("locked");
    std::fflush(stdout);
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    return 0;
}
