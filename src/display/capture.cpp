// The offline driver: keeps each shown frame as RGB and writes the frames shown at the requested show
// times as PNG files. It opens no window and needs no display; frames are numbered by the virtual clock.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "display/drivers.h"
#include "platform/platform.h"

namespace {

std::vector<uint8_t> frame;  // width*height*3 bytes, top row first
int width = 0, height = 0;
bool is_open = false;
bool has_frame = false;

std::string out_dir = ".";
std::vector<int64_t> shot_frames;  // sorted frame numbers still to write
int written = 0;
int error_code = 0;

// Recording: every frame to a folder of PNGs or to an encoder, the sound collected until the end.
enum { RECORD_NONE, RECORD_FOLDER, RECORD_VIDEO } record_mode = RECORD_NONE;
std::string record_out, video_tmp, audio_tmp;
int record_fps = 60;
FILE* encoder = nullptr;
int64_t recorded_frames = 0;
std::vector<int16_t> sound;

void put_le(std::vector<uint8_t>& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

bool write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate)
{
    std::vector<uint8_t> h;
    uint32_t data_bytes = static_cast<uint32_t>(samples.size() * 2);
    h.insert(h.end(), {'R', 'I', 'F', 'F'});
    put_le(h, 36 + data_bytes, 4);
    h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put_le(h, 16, 4);
    put_le(h, 1, 2);
    put_le(h, 2, 2);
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

std::string quoted(const std::string& s)
{
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

void record_frame()
{
    ++recorded_frames;
    if (record_mode == RECORD_FOLDER) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame_%06lld.png", static_cast<long long>(recorded_frames - 1));
        if (!plat_write_png((record_out + name).c_str(), frame.data(), width, height))
            std::fprintf(stderr, "cannot write %s%s\n", record_out.c_str(), name);
    } else if (encoder) {
        std::fwrite(frame.data(), 1, frame.size(), encoder);
    }
}

// The sound matches the frames: cut or padded with silence to their length.
void finish_recording()
{
    size_t wanted = static_cast<size_t>(recorded_frames * PLAT_MUSIC_RATE / record_fps) * 2;
    sound.resize(wanted, 0);
    if (record_mode == RECORD_FOLDER) {
        write_wav(record_out + "/music.wav", sound, PLAT_MUSIC_RATE);
        std::printf("recorded %lld frames and music.wav into %s\n", static_cast<long long>(recorded_frames),
                    record_out.c_str());
    } else if (record_mode == RECORD_VIDEO) {
        if (encoder) plat_pipe_close(encoder);
        encoder = nullptr;
        write_wav(audio_tmp, sound, PLAT_MUSIC_RATE);
        std::string mux = "ffmpeg -y -loglevel error -i " + quoted(video_tmp) + " -i " + quoted(audio_tmp) +
                          " -c:v copy -c:a aac -b:a 192k -shortest " + quoted(record_out);
        int status = plat_run(mux.c_str());
        std::remove(video_tmp.c_str());
        std::remove(audio_tmp.c_str());
        if (status == 0)
            std::printf("recorded %s\n", record_out.c_str());
        else
            std::fprintf(stderr, "ffmpeg could not write %s\n", record_out.c_str());
    }
    record_mode = RECORD_NONE;
}

int cap_open(int w, int h, const char*, unsigned)
{
    if (w <= 0 || h <= 0) {
        error_code = 1;
        return 0;
    }
    width = w;
    height = h;
    frame.assign(static_cast<size_t>(w) * h * 3, 0);
    is_open = true;
    return 1;
}

int cap_close()
{
    if (!is_open) return 0;
    is_open = false;
    if (record_mode != RECORD_NONE) finish_recording();
    return 1;
}

void write_shots(int64_t index)
{
    while (!shot_frames.empty() && shot_frames.front() <= index) {
        if (shot_frames.front() == index) {
            char name[64];
            std::snprintf(name, sizeof name, "/frame_%06lld.png", static_cast<long long>(index));
            std::string path = out_dir + name;
            if (plat_write_png(path.c_str(), frame.data(), width, height)) {
                ++written;
                std::printf("wrote %s\n", path.c_str());
            } else {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
            }
        }
        shot_frames.erase(shot_frames.begin());
    }
}

int cap_blit(int dst_x, int dst_y, const pixmap* src, int src_x, int src_y, int w, int h)
{
    if (!is_open) return 0;
    blit_rect r{dst_x, dst_y, src_x, src_y, w, h};
    if (display_clip(r, src, width, height)) {
        for (int k = 0; k < r.height; ++k) {
            const uint32_t* s = src->pixels + src->rows[r.src_y + k] + r.src_x;
            uint8_t* d = frame.data() + (static_cast<size_t>(r.dst_y + k) * width + r.dst_x) * 3;
            for (int i = 0; i < r.width; ++i, d += 3) {
                d[0] = static_cast<uint8_t>(s[i]);
                d[1] = static_cast<uint8_t>(s[i] >> 8);
                d[2] = static_cast<uint8_t>(s[i] >> 16);
            }
        }
    }
    has_frame = true;
    // The frame shown after the k-th clock reading of the show is frame k-1; loading screens come before.
    int64_t reads = plat_clock_reads();
    if (reads > 0) {
        write_shots(reads - 1);
        if (record_mode != RECORD_NONE) record_frame();
    }
    return 1;
}

int cap_control(int code, void*) { return code == 7 ? 1 : 0; }

int cap_enum_modes(mode_callback callback, int user)
{
    mode_info m{-1, -1, -1};
    callback(&m, user);
    return 1;
}

const char* cap_error_text()
{
    const char* t = error_code == 0 ? "[capture] No error, so far..." : "[capture] Bad frame size";
    error_code = 0;
    return t;
}

// Escape is "held" once the last requested shot is written: the show then ends as if the user left it.
int cap_key_down(int index) { return index == KEY_ESCAPE && written > 0 && shot_frames.empty() ? 1 : 0; }
int cap_zero() { return 0; }
int cap_zero_stick(int) { return 0; }
void cap_flush() {}

} // namespace

const display_driver capture_driver = {
    "capture", "Offline frame capture / v1.0 / the Velmora Passage team",
    cap_open, cap_close, cap_blit, cap_control, cap_enum_modes, cap_error_text, cap_key_down, cap_zero,
    cap_flush, cap_zero, cap_zero, cap_zero, cap_zero, cap_zero, cap_zero_stick, cap_zero_stick, cap_zero_stick,
};

void capture_setup(const char* dir, const double* times, int count, int fps)
{
    out_dir = dir;
    shot_frames.clear();
    for (int i = 0; i < count; ++i)
        shot_frames.push_back(static_cast<int64_t>(std::floor(times[i] * fps + 1e-6)));
    std::sort(shot_frames.begin(), shot_frames.end());
    written = 0;
}

int capture_record(const char* out, int fps)
{
    record_out = out;
    record_fps = fps;
    recorded_frames = 0;
    sound.clear();
    std::string ext = record_out.size() > 4 ? record_out.substr(record_out.size() - 4) : "";
    if (ext != ".mp4" && ext != ".mkv") {
        record_mode = RECORD_FOLDER;
        return 1;
    }
    record_mode = RECORD_VIDEO;
    video_tmp = record_out + ".video" + ext;
    audio_tmp = record_out + ".sound.wav";
    std::string cmd = "ffmpeg -y -loglevel error -f rawvideo -pix_fmt rgb24 -s 320x240 -r " + std::to_string(fps) +
                      " -i - -c:v libx264 -preset medium -crf 16 -pix_fmt yuv420p " + quoted(video_tmp);
    encoder = plat_pipe_open(cmd.c_str());
    if (!encoder) {
        record_mode = RECORD_NONE;
        return 0;
    }
    return 1;
}

void capture_audio(const int16_t* frames, int count)
{
    if (record_mode != RECORD_NONE) sound.insert(sound.end(), frames, frames + 2 * count);
}

const uint8_t* capture_frame(int* w, int* h)
{
    if (!has_frame) return nullptr;
    *w = width;
    *h = height;
    return frame.data();
}

int capture_written() { return written; }
