#include "shell/record.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/constants.h"
#include "common/marks.h"
#include "display/drivers.h"
#include "platform/platform.h"

namespace {

// Shots.
std::string shot_dir = ".";
std::vector<int64_t> shot_frames;  // sorted frame numbers still to write
int written = 0;

// Recording.
enum { RECORD_NONE, RECORD_FOLDER, RECORD_VIDEO } mode = RECORD_NONE;
std::string out_path, video_tmp, audio_tmp;
int record_fps = 60;
int video_scale = 1;
int video_quality = RECORD_QUALITY_FAST;
std::string ffmpeg;         // the encoder program's path
FILE* encoder = nullptr;
bool encoder_failed = false;
int64_t recorded = 0;
int64_t expected = 0;       // frames of the whole recording, for the progress line
int64_t run_frames = 0;     // frames of one run of the show from the first part on
uint64_t started = 0;       // the real counter when recording began
bool show_progress = false;  // standard error is a terminal
std::string encoder_log;    // ffmpeg's own messages, shown only when it fails
std::vector<int16_t> sound;

// Seconds of real time since recording began.
double elapsed_seconds()
{
    uint64_t f = plat_real_counter_frequency();
    return f ? static_cast<double>(plat_real_counter() - started) / static_cast<double>(f) : 0.0;
}

// One line, rewritten in place: how far the recording is, how fast it goes and how long is left.
void progress_line()
{
    double seconds = elapsed_seconds();
    double rate = seconds > 0 ? static_cast<double>(recorded) / seconds : 0.0;
    int64_t total = std::max(expected, recorded);
    double left = rate > 0 ? static_cast<double>(total - recorded) / rate : 0.0;
    std::fprintf(stderr, "\rrecording %3d%%  frame %lld of %lld  %.0f frames/s  %d:%02d left ",
                 static_cast<int>(100 * recorded / std::max<int64_t>(1, total)), static_cast<long long>(recorded),
                 static_cast<long long>(total), rate, static_cast<int>(left) / 60, static_cast<int>(left) % 60);
    std::fflush(stderr);
}

// The last lines of a text, for an encoder that failed.
std::string last_lines(const std::string& path, int n)
{
    std::vector<std::string> lines;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, f)) {
            lines.push_back(buf);
            if (static_cast<int>(lines.size()) > n) lines.erase(lines.begin());
        }
        std::fclose(f);
    }
    std::string out;
    for (const std::string& l : lines) out += l;
    return out;
}

std::string frame_name(const std::string& dir, int64_t index)
{
    char name[32];
    std::snprintf(name, sizeof name, "/frame_%06lld.png", static_cast<long long>(index));
    return dir + name;
}

void put_le(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A 16-bit stereo PCM WAV file.
bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    std::vector<uint8_t> h;
    uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    put_le(h, 36 + data_bytes, 4);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(h, 16, 4);
    put_le(h, 1, 2);  // PCM
    put_le(h, 2, 2);  // channels
    put_le(h, static_cast<uint32_t>(rate), 4);
    put_le(h, static_cast<uint32_t>(rate) * 4, 4);
    put_le(h, 4, 2);
    put_le(h, 16, 2);
    h.insert(h.end(), {'d', 'a', 't', 'a'});
    put_le(h, data_bytes, 4);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(h.data(), 1, h.size(), f) == h.size() &&
              std::fwrite(samples.data(), 2, samples.size(), f) == samples.size();
    return std::fclose(f) == 0 && ok;
}

void take_shot(int64_t index)
{
    while (!shot_frames.empty() && shot_frames.front() <= index) {
        if (shot_frames.front() == index) {
            int width = 0, height = 0;
            const uint8_t* rgb = capture_frame(&width, &height);
            std::string path = frame_name(shot_dir, index);
            if (plat_write_png(path.c_str(), rgb, width, height)) {
                ++written;
                std::printf("wrote %s\n", path.c_str());
            } else {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
            }
        }
        shot_frames.erase(shot_frames.begin());
    }
    if (written > 0 && shot_frames.empty()) capture_end_show();
}

// ffmpeg's arguments for the picture stream: raw frames of width x height on its standard input, enlarged
// by whole pixels (nearest-neighbour), then H.264 at a quality that keeps those edges sharp; with 4:2:0
// colour each 2x2 colour sample still lies inside one enlarged pixel from a scale of 2 on.
std::vector<std::string> encoder_args(int width, int height)
{
    std::vector<std::string> a{"-y", "-loglevel", "error", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                               std::to_string(width) + "x" + std::to_string(height), "-r", std::to_string(record_fps),
                               "-i", "-"};
    if (video_scale > 1) {
        const std::string k = std::to_string(video_scale);
        a.insert(a.end(), {"-vf", "scale=iw*" + k + ":ih*" + k + ":flags=neighbor"});
    }
    if (video_quality == RECORD_QUALITY_HIGH) {
        // x264's careful search and psychovisual tuning for drawn pictures: finer detail, several times slower.
        a.insert(a.end(), {"-c:v", "libx264", "-preset", "medium", "-tune", "animation", "-crf", "14"});
    } else {
        // The fastest preset keeps what suits whole enlarged pixels: 4x4 transforms (at a scale of 4 one per
        // pixel, so a flat one costs a single coefficient), no deblocking (it would soften the pixels'
        // edges), whole-pixel motion. Arithmetic coding, B-frames, three reference frames and a short
        // look-ahead that gives lasting pictures more bits make the file half as large for little time.
        a.insert(a.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-x264-params",
                           "cabac=1:bframes=3:b-adapt=1:ref=3:mbtree=1:rc-lookahead=20", "-crf", "21"});
    }
    a.insert(a.end(), {"-pix_fmt", "yuv420p", video_tmp});
    return a;
}

// The encoder starts with the first frame, which gives the video its size. When it stops taking frames
// (it failed), the show ends there: its messages are shown at the end.
void record_frame(int64_t)
{
    int width = 0, height = 0;
    const uint8_t* rgb = capture_frame(&width, &height);
    ++recorded;
    if (show_progress && recorded % 30 == 0) progress_line();
    if (mode == RECORD_FOLDER) {
        std::string path = frame_name(out_path, recorded - 1);
        if (!plat_write_png(path.c_str(), rgb, width, height)) std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return;
    }
    if (!encoder && !encoder_failed) {
        encoder = plat_pipe_open(ffmpeg, encoder_args(width, height), encoder_log.c_str());
        encoder_failed = !encoder;
        if (!encoder) std::fprintf(stderr, "velmora: cannot start %s\n", ffmpeg.c_str());
    }
    const size_t bytes = static_cast<size_t>(width) * height * 3;
    if (encoder && std::fwrite(rgb, 1, bytes, encoder) != bytes) encoder_failed = true;
    if (encoder_failed) capture_end_show();
}

} // namespace

void record_go_offline(int fps)
{
    static bool added = false;
    if (!added) added = display_add(&capture_driver);
    plat_clock_virtual(fps);
    plat_message_boxes_enabled(false);
    plat_music_output(PLAT_AUDIO_OFFLINE);
}

void record_shots(const char* out_dir, const double* times, int count, int fps)
{
    shot_dir = out_dir;
    shot_frames.clear();
    for (int i = 0; i < count; ++i) shot_frames.push_back(static_cast<int64_t>(std::floor(times[i] * fps + 1e-6)));
    std::sort(shot_frames.begin(), shot_frames.end());
    written = 0;
    capture_set_sink(take_shot);
}

int record_shots_written() { return written; }

int record_start(const char* out, int fps, int first_part, int scale, int quality)
{
    out_path = out;
    record_fps = fps;
    video_scale = scale > 0 ? scale : 1;
    video_quality = quality;
    recorded = 0;
    double beats = 0;
    for (int p = first_part < 0 ? 0 : first_part; p < PART_COUNT; ++p) beats += SHOW_SCRIPT[p].beats;
    run_frames = static_cast<int64_t>(beats * BEAT_SECONDS * fps) + 1;
    expected = run_frames;
    started = plat_real_counter();
    show_progress = plat_stderr_is_terminal() != 0;
    sound.clear();
    encoder = nullptr;
    encoder_failed = false;
    std::string ext = out_path.size() > 4 ? out_path.substr(out_path.size() - 4) : "";
    if (ext != ".mp4" && ext != ".mkv") {
        mode = RECORD_FOLDER;
    } else {
        // The encoder is ffmpeg, started without a shell: find it now.
        ffmpeg = plat_find_program("ffmpeg");
        if (ffmpeg.empty()) {
            std::fprintf(stderr, "velmora: recording a video needs ffmpeg (https://ffmpeg.org/), found neither "
                                 "beside velmora nor on the PATH\n");
            return 0;
        }
        mode = RECORD_VIDEO;
        video_tmp = out_path + ".video" + ext;
        audio_tmp = out_path + ".sound.wav";
        encoder_log = out_path + ".ffmpeg.log";
        std::remove(encoder_log.c_str());
    }
    capture_set_sink(record_frame);
    return 1;
}

void record_next_run()
{
    if (mode == RECORD_NONE) return;
    sound.resize(static_cast<size_t>(recorded * PLAT_MUSIC_RATE / record_fps) * 2, 0);
    expected = recorded + run_frames;
}

void record_audio(const int16_t* frames, int count)
{
    if (mode != RECORD_NONE) sound.insert(sound.end(), frames, frames + 2 * count);
}

int record_finish()
{
    if (mode == RECORD_NONE) return 1;
    if (show_progress) {
        progress_line();
        std::fputc('\n', stderr);
    }
    size_t wanted = static_cast<size_t>(recorded * PLAT_MUSIC_RATE / record_fps) * 2;
    sound.resize(wanted, 0);
    bool ok = true;
    std::string what = out_path;
    if (mode == RECORD_FOLDER) {
        ok = write_wav(out_path + "/music.wav", sound, PLAT_MUSIC_RATE);
        what = out_path + " (PNG frames and music.wav)";
    } else {
        ok = encoder && plat_pipe_close(encoder) == 0;
        encoder = nullptr;
        ok = write_wav(audio_tmp, sound, PLAT_MUSIC_RATE) && ok;
        std::vector<std::string> mux{"-y", "-loglevel", "error", "-i", video_tmp, "-i", audio_tmp, "-c:v", "copy",
                                     "-c:a", "aac", "-b:a", "192k", "-shortest"};
        if (out_path.compare(out_path.size() - 4, 4, ".mp4") == 0) mux.insert(mux.end(), {"-movflags", "+faststart"});
        mux.push_back(out_path);
        ok = ok && !encoder_failed && plat_run(ffmpeg, mux, encoder_log.c_str()) == 0;
        std::remove(video_tmp.c_str());
        std::remove(audio_tmp.c_str());
        if (!ok) std::fputs(last_lines(encoder_log, 8).c_str(), stderr);
        std::remove(encoder_log.c_str());
    }
    if (ok) {
        double seconds = static_cast<double>(recorded) / record_fps;
        std::printf("recorded %lld frames (%d:%02d of show at %d frames/s) in %.1f s into %s\n",
                    static_cast<long long>(recorded), static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60,
                    record_fps, elapsed_seconds(), what.c_str());
    } else {
        std::fprintf(stderr, "velmora: could not write %s\n", out_path.c_str());
    }
    mode = RECORD_NONE;
    capture_set_sink(nullptr);
    return ok ? 1 : 0;
}
