// Shared by the fuzz targets: each input is written to a plain file of its own, which the loaders open by
// name through the file system, as the program opens its members.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "io/io.h"
#include "math/tokenizer.h"

// Writes the input to this process's scratch file (removed when the process exits), makes plain files
// current and returns the file's name.
inline const char* fuzz_input_file(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        std::atexit([] { std::remove(("/tmp/velmora_fuzz_" + std::to_string(getpid()) + ".bin").c_str()); });
        return "/tmp/velmora_fuzz_" + std::to_string(getpid()) + ".bin";
    }();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    iodm_current();
    iodm_select("stdio");
    return path.c_str();
}

// The tokenizer's parse errors end the program by design; under the fuzzer they only mark the cursor.
inline void fuzz_quiet_parse_errors()
{
    tok_set_fatal_hook([](const char*) {});
}
