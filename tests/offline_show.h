// Sets a test up to run the show as the program's offline mode does.
#pragma once
#include "io/io.h"
#include "shell/options.h"
#include "shell/record.h"

// The program's offline mode at 60 frames per second, and plain files current as at the program's start.
inline void prepare_offline_show()
{
    record_go_offline(60);
    iodm_current();
    iodm_select("stdio");
}

// The options of an offline run: frames to the capture driver, the show from part first_part.
inline show_options offline_options(int first_part = 0)
{
    show_options o;
    o.driver_name = "capture";
    o.first_part = first_part;
    return o;
}
