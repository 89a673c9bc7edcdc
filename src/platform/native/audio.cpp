// The desktops' sound output as the heard clock sees it: SDL does not report the system's output latency,
// and no desktop holds a program's sound until the user acts.
#include "platform/system.h"

double system_output_latency() { return 0; }

double system_audio_slack_buffers() { return 0.5; }

int system_audio_held() { return 0; }

void system_audio_waiting(int) {}
