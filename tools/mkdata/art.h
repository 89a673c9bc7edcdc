// The pictures and paths of the show, generated: lettering and shapes drawn with cairo and pango,
// textures from our own noise. Every function gives the same bytes on every run.
#pragma once
#include <string>
#include <vector>

#include "writers.h"

// A picture being made: width x height pixels, red in byte 0, green 1, blue 2.
struct picture {
    int width, height;
    std::vector<uint32_t> px;
    picture(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h, 0) {}
    bytes tga(int bits = 24) const { return tga_bytes(width, height, px.data(), bits, 2); }  // top row first
};

// The members of each part: name and content.
std::vector<std::pair<std::string, bytes>> particle_members();
std::vector<std::pair<std::string, bytes>> dist_members();
std::vector<std::pair<std::string, bytes>> raytracer_members();
std::vector<std::pair<std::string, bytes>> morph_members();
std::vector<std::pair<std::string, bytes>> landscape_members();
std::vector<std::pair<std::string, bytes>> credits_members();
std::vector<std::pair<std::string, bytes>> scroller_members();
