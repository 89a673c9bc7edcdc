// RRM scenes: any text parses or fails with the parser's error.
#include "fuzz_input.h"
#include "raytrace/rrm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int quiet = (std::freopen("/dev/null", "w", stdout), 0);  // the parser prints a word it cannot place
    (void)quiet;
    fuzz_quiet_parse_errors();
    rrm_set_verbose(0);
    rrm_release(rrm_load(fuzz_input_file(data, size)));
    return 0;
}
