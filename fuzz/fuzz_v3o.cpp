// V3O meshes: any bytes load or fail with mesh_error; a loaded mesh is centred and scaled like the parts do.
#include "fuzz_input.h"
#include "math/mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int quiet = (std::freopen("/dev/null", "w", stdout), 0);  // "texture_fetch!" for each refusal
    (void)quiet;
    mesh* m = mesh_load(fuzz_input_file(data, size), ".\\");
    if (m) {
        mesh_center(m);
        mesh_scale(m, 2, 2, 2);
    }
    mesh_release(m);
    return 0;
}
