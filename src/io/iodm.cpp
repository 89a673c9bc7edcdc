// The device manager: a table of up to 32 I/O drivers, one of them current.
#include <cstdio>
#include <cstring>
#include <iterator>

#include "common/error_text.h"
#include "io/io.h"

namespace {

constexpr int max_drivers = 32;
// Entries fill from index 0 and used counts them. Nothing in this file removes an entry, so
// pointers into the table held by current or returned by iodm_find stay valid.
iodm_entry table[max_drivers];
int used = 0;
// Points into the table; it stays null until an iodm_select succeeds.
iodm_entry* current = nullptr;
// Makes iodm_current register and select stdio only on its first call.
bool started = false;
int error_code = IODM_OK;
// Indexed by code; the unused codes have no text, and a driver's failure is told in the driver's words.
constexpr const char* iodm_texts[] = {
    "[IODM] No error, so far...", "[IODM] Failed to allocate memory", "[IODM] Failed to add, too many drivers",
    "[IODM] Named driver not found", nullptr, "[IODM]->(the driver's message)", nullptr, "[IODM] No driver to remove",
    "[IODM] No driver set",
};
static_assert(std::size(iodm_texts) == IODM_ERROR_END, "every error code has its text");
char message[256];

} // namespace

iodm_entry* iodm_find(const char* name)
{
    // A linear, case-sensitive search where the first match wins.
    for (int i = 0; i < used; ++i)
        if (std::strcmp(table[i].driver->name, name) == 0) return &table[i];
    error_code = IODM_NOT_FOUND;
    return nullptr;
}

int iodm_add(const io_driver* driver)
{
    // The full table is checked before the duplicate lookup, so with 32 drivers in, even re-adding
    // a known name fails.
    if (used == max_drivers) {
        error_code = IODM_TABLE_FULL;
        return 0;
    }
    // A miss here leaves error_code at IODM_NOT_FOUND even when the add then succeeds.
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
    error_code = IODM_DRIVER_FAILED;
    // The driver's text is copied now, because its message call resets the driver's own code.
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
    // This is reached when the table was already full at the first call, or when stdio was never
    // found.
    if (!current) {
        error_code = IODM_NO_DRIVER;
        return nullptr;
    }
    return current->driver;
}

const char* iodm_error_text(int code) { return error_text(iodm_texts, IODM_ERROR_END, code, "[IODM] Ambiguous error..."); }

const char* iodm_message()
{
    // Reading resets the code, so a second call right after reports no error.
    const char* text = error_code == IODM_DRIVER_FAILED ? message : iodm_error_text(error_code);
    error_code = IODM_OK;
    return text;
}
