/*
 * Lists the parts in show order, each with its initialiser, release, loading step, renderer, flags
 * and the marks it takes. It also maps a loading step number to the initialiser and release that
 * run in it. A compile-time check proves that every part's step is in range and that no two parts,
 * nor a part and the sine table, share a step.
 */
#include "shell/show.h"

#include "common/marks.h"
#include "math/vecmath.h"

constexpr show_part show_parts[PART_COUNT] = {
    {"particle", particle_init, particle_release, 2, particle_frame, 0, 1u << MARK_LOGO},
    {"dist", dist_init, dist_release, 3, dist_frame, 0, 0},
    {"raytracer", raytracer_init, raytracer_release, 4, raytracer_frame, 0, 1u << MARK_ACCENT},
    {"morph", morph_init, morph_release, 0, morph_frame, PART_NO_WAIT, 0},
    {"landscape", landscape_init, landscape_release, 5, landscape_frame, PART_DRAWS_OVER, 0},
    {"credits", credits_init, credits_release, 6, credits_frame, PART_CLEAR_AFTER, 0},
    {"scroller", scroller_init, scroller_release, 7, scroller_frame, 0, 0},
};

namespace {

// Every loading step belongs to one part or to the sine table, and no two share a step.
constexpr bool steps_are_distinct()
{
    bool used[LOADING_STEPS] = {};
    // The sine table claims its step first, so a part given that step fails the check.
    used[SIN_TABLE_STEP] = true;
    for (const show_part& p : show_parts) {
        if (p.loading_step < 0 || p.loading_step >= LOADING_STEPS || used[p.loading_step]) return false;
        used[p.loading_step] = true;
    }
    return true;
}
static_assert(steps_are_distinct(), "each loading step runs one initialiser");

} // namespace

// Any table passed in must hold PART_COUNT rows; the static check covers only show_parts.
loading_step show_loading_step(const show_part* parts, int i)
{
    if (i == SIN_TABLE_STEP) return {build_sin_table, release_sin_table};
    for (int k = 0; k < PART_COUNT; ++k)
        if (parts[k].loading_step == i) return {parts[k].init, parts[k].release};
    // A free step, or one that no row of the given table claims.
    return {nullptr, nullptr};
}
