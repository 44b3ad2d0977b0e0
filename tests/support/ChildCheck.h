#ifndef STK_CHILD_CHECK_H
#define STK_CHILD_CHECK_H

#include <unistd.h>

#include <cstdio>

// In a death test's child: reports a failed check on stderr and ends the child with code 1.
#define CHILD_CHECK(condition)                                             \
    do {                                                                   \
        if (!(condition)) {                                                \
            std::fprintf(stderr, "child check failed: %s\n", #condition); \
            std::fflush(stderr);                                           \
            _exit(1);                                                      \
        }                                                                  \
    } while (0)

#endif
