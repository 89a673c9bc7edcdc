// Constants of the show, shared by the program and by its data and music builders.
#pragma once
#include <cstdint>

// The picture every part draws: 320x240 pixels.
constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;

// Tempo: 156 beats per minute, 4 rows of the module (speed 6) to the beat.
constexpr int SHOW_BPM = 156;
constexpr int ROWS_PER_BEAT = 4;
// One beat in seconds, 60/156 = 1/2.6 as a double; the parts use whole milliseconds, trunc(1000 x this) = 384.
constexpr double BEAT_SECONDS = 0.3846153846153846;

// The title the display is opened with.
constexpr const char* WINDOW_TITLE = "Vepa";

// The data archive beside the program, its password, and the stored checksum: the archive's CRC-32 must
// be this value plus one.
constexpr const char* ARCHIVE_NAME = "data.wef";
constexpr const char* ARCHIVE_PASSWORD = "tarnivoplendus";
constexpr uint32_t ARCHIVE_CRC_STORED = 0xAB066D8C;

// The module beside the program.
constexpr const char* MUSIC_NAME = "music.xm";
