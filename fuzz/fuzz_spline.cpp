// The tokenizer and .sp splines: any text loads or fails; a loaded track is evaluated across its keys.
#include "fuzz_input.h"
#include "math/spline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz_quiet_parse_errors();
    spline_track* t = spline_load(fuzz_input_file(data, size));
    if (t) {
        for (float x : {-1.0f, 0.0f, 0.37f, 1.0f, 2.5f, 10.0f, 1e9f}) spline_eval(t, x);
        spline_eval(t, t->end_time);
    }
    spline_release(t);
    return 0;
}
