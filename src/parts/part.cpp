/*
 * Failure path for part inits: the reason prints before release runs.
 */
#include "parts/part.h"

#include <cstdio>

int part_refuse(part_releaser release, const char* reason)
{
    std::printf("%s\n", reason);
    release();
    return 0;
}
