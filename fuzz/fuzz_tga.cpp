// TGA pictures: any bytes load or fail with the reader's error, never reading outside the file.
#include "fuzz_input.h"
#include "image/pixmap.h"
#include "image/tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pixmap_release(tga_load(fuzz_input_file(data, size)));
    return 0;
}
