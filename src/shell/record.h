// Offline output of the show: shots (the frames at chosen show times as PNG files) and recordings (every
// frame and the sound, as a folder of PNG frames and a WAV file, or as one video encoded by ffmpeg).
// Both take their frames from the capture driver.
#pragma once
#include <cstdint>

// Offline mode: the capture driver registered (once per process), a virtual clock at fps frames per second,
// no message boxes (they only go to standard error), and the music rendered in lock-step with the clock.
void record_go_offline(int fps);

// Writes the frames shown at the show times (seconds; frame floor(t * fps)) into folder out_dir as
// frame_NNNNNN.png; once the last is written the show is ended. With no times the show plays to its end.
void record_shots(const char* out_dir, const double* times, int count, int fps);
// How many shot files have been written.
int record_shots_written();

// How a video is encoded: fast enough that the whole show at 60 frames a second records in less than its
// own length, or several times slower with finer detail in a larger file.
enum { RECORD_QUALITY_FAST, RECORD_QUALITY_HIGH };

// Records every frame at fps into out: a folder (frame_NNNNNN.png at 320x240 and music.wav) or a video file
// named .mp4 or .mkv, the show starting at first_part. A video shows each pixel video_scale times larger,
// enlarged nearest-neighbour so its edges stay sharp wherever it is played; H.264 in yuv420p at the quality
// asked for, with the index at the front of an .mp4 so that it plays while it loads. ffmpeg encodes it,
// found beside the program or on the PATH and started without a shell. While recording, a progress line is
// kept on standard error when it is a terminal; the end prints one summary line. 0 (the reason on standard
// error) when out is a video and there is no ffmpeg.
int record_start(const char* out, int fps, int first_part, int video_scale = 1, int quality = RECORD_QUALITY_FAST);
// A new run of the show begins (it plays more than once): its frames follow the last run's, and its sound
// starts with its first frame.
void record_next_run();
// The show's sound for the recording: interleaved stereo 16-bit frames at the player's rate.
void record_audio(const int16_t* frames, int count);
// Ends the recording: the sound is cut or padded to the frames' length and written; a video gets its
// sound muxed in (ffmpeg's own messages are shown only when it fails). 1 on success (and when nothing was
// being recorded).
int record_finish();
