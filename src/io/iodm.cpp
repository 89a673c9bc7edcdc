// The device manager: a table of up to 32 I/O drivers, one of them current.
#include <cstdio>
#include <cstring>

#include "io/io.h"

namespace {

constexpr int max_drivers = 32;
iodm_entry table[max_drivers];
int used = 0;
iodm_entry* current = nullptr;
bool started = false;
int error_code = 0;
char message[256];

} // namespace

iodm_entry* iodm_find(const char* name)
{
    for (int i = 0; i < used; ++i)
        if (std::strcmp(table[i].driver->name, name) == 0) return &table[i];
    error_code = 3;
    return nullptr;
}

int iodm_add(const io_driver* driver)
{
    if (used == max_drivers) {
        error_code = 2;
        return 0;
    }
    if (iodm_entry* e = iodm_find(driver->name)) {
        ++e->references;
        return 1;
    }
    table[used++] = {1, driver};
    return 1;
}

int iodm_select(const char* name)
{
    iodm_entry* e = iodm_find(name);
    if (!e) return 0;
    current = e;
    return 1;
}

int iodm_init_driver(const char* name, const char* argument)
{
    iodm_entry* e = iodm_find(name);
    if (!e) return 0;
    if (e->driver->init(argument)) return 1;
    error_code = 5;
    std::snprintf(message, sizeof message, "[IODM]->%s", e->driver->message(nullptr));
    return 0;
}

const io_driver* iodm_current()
{
    if (!started) {
        iodm_add(&stdio_driver);
        iodm_select("stdio");
        started = true;
    }
    if (!current) {
        error_code = 8;
        return nullptr;
    }
    return current->driver;
}

const char* iodm_message()
{
    const char* text;
    switch (error_code) {
    case 0: text = "[IODM] No error, so far..."; break;
    case 1: text = "[IODM] Failed to allocate memory"; break;
    case 2: text = "[IODM] Failed to add, too many drivers"; break;
    case 3: text = "[IODM] Named driver not found"; break;
    case 5: text = message; break;
    case 7: text = "[IODM] No driver to remove"; break;
    case 8: text = "[IODM] No driver set"; break;
    default: text = "[IODM] Ambiguous error..."; break;
    }
    error_code = 0;
    return text;
}
