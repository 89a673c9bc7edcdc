// Sets a test up to run the show as the program's offline mode does.
#pragma once
#include "display/drivers.h"
#include "io/io.h"
#include "platform/platform.h"

// The capture driver registered (once per process), a virtual clock at 60 frames per second, no message
// boxes, the music in lock-step, and plain files current as at the program's start.
inline void prepare_offline_show()
{
    static bool added = false;
    if (!added) added = display_add(&capture_driver);
    plat_clock_virtual(60);
    plat_message_boxes_enabled(false);
    plat_music_output(PLAT_AUDIO_OFFLINE);
    iodm_current();
    iodm_select("stdio");
}
