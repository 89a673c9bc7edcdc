/*
 * Looks up the display drivers the setup dialog offers, by radio-button id or by registry name, in
 * one fixed table; each lookup gives null when no entry matches, and a null name never matches.
 */
#include "shell/options.h"

#include <cstring>

namespace {

constexpr driver_entry driver_table[] = {
    {CHOICE_DX3, "dx3", "Failed to use DirectDraw3"},
    {CHOICE_DX7, "dx7", "Failed to use DirectDraw7"},
    {CHOICE_GDI, "win32gdi", "Failed to use GDI"},
};

} // namespace

const driver_entry* driver_by_choice(int choice)
{
    for (const driver_entry& e : driver_table)
        if (e.choice == choice) return &e;
    return nullptr;
}

const driver_entry* driver_by_name(const char* name)
{
    for (const driver_entry& e : driver_table)
        if (name && std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}
