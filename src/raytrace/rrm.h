// RRM scenes: the text format of the raytracer's scenes, read into the records of raytrace/scene.h.
#pragma once
#include "raytrace/scene.h"

// The codes of rrm_error.
enum rrm_error_code : int { RRM_OK, RRM_NO_FILE, RRM_NO_MEMORY, RRM_PARSE, RRM_ERROR_COUNT };

// Loads and parses a scene file through the file system; null on failure (rrm_error_text says why), with
// everything the failed load made released. Malformed numbers and missing opening braces are the
// tokenizer's fatal parse errors. The caller owns the scene and frees it with rrm_release.
rrm_scene* rrm_load(const char* name);
// Frees a scene with its camera, lights, objects and their tracks; null is allowed.
void rrm_release(rrm_scene* scene);
// The code of the last failed load (never reset by a successful one).
int rrm_error();
// "[RRM] ..." text for the code of the last failed load; points into a module buffer.
const char* rrm_error_text();
// Turns the parser's trace of blocks and properties on standard output on (nonzero) or off.
void rrm_set_verbose(int on);
