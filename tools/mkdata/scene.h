// The raytracer's scene of the show, written as RRM text.
#pragma once
#include <string>

// The text of MY_SCENE.RRM.
std::string make_scene_rrm();
