// The main loop of a desktop program: the steps run back to back on the main thread.
#include "platform/platform.h"

void plat_main_loop(bool (*step)(), void (*finish)())
{
    while (step()) {
    }
    if (finish) finish();
}
