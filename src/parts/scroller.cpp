// End scroller. The closing text scrolls up at ten rows a beat until its last screen is in view; the top
// and bottom 20 screen rows fade to black, and every row is tinted by a palette of soft colours whose
// bands drift down while the text moves up.
#include <cmath>
#include <cstdio>

#include "image/tga.h"
#include "parts/part.h"
#include "parts/scroller_internal.h"

namespace {

struct scroller_state {
    pixmap* text_pic = nullptr;
    float* row_fade = nullptr;    // per screen row
    uint32_t* palette = nullptr;  // 256 tints
    int32_t part_start = 0;
};
scroller_state st;

} // namespace

const float* scroller_row_fade() { return st.row_fade; }
const uint32_t* scroller_palette() { return st.palette; }

int scroller_first_row(float c)
{
    double d = c * 10.0;
    if (d >= SCROLL_LAST_ROW + 1) d = SCROLL_LAST_ROW + 1;
    if (!(d > 0.5)) return 0;  // a clock before the start holds the first screen
    return static_cast<int>(d - 0.5);
}

void scroller_release()
{
    pixmap_release(st.text_pic);
    mem_release_if(st.row_fade);
    mem_release_if(st.palette);
    st = scroller_state{};
}

int scroller_init()
{
    scroller_release();
    st.text_pic = tga_load("upscrol.tga");
    if (!st.text_pic) {
        std::printf("\nError loading upscrol.tga: %s\n", tga_message());
        return 0;
    }
    // The scroll reads picture rows up to 480 + 239, 320 pixels each.
    if (st.text_pic->width != SCROLL_W || st.text_pic->height < SCROLL_MIN_ROWS) {
        std::printf("\nError loading upscrol.tga: %s\n", "the picture must be 320 wide and at least 720 rows tall");
        scroller_release();
        return 0;
    }
    float* row_fade = st.row_fade = static_cast<float*>(mem_get(SCREEN_H * sizeof(float)));
    uint32_t* palette = st.palette = static_cast<uint32_t*>(mem_get(256 * sizeof(uint32_t)));
    if (!row_fade || !palette) {
        std::printf("\nError loading upscrol.tga: %s\n", "out of memory");
        scroller_release();
        return 0;
    }
    // 0.07853981625 is pi/40: a quarter cosine over the top and bottom 20 rows.
    for (int i = 0; i < SCREEN_H; ++i)
        row_fade[i] = i < 20 ? static_cast<float>(std::cos(i * 0.07853981625))
                      : i > 220 ? static_cast<float>(std::cos((240 - i) * 0.07853981625))
                                : 0.0f;
    for (int i = 0; i < 256; ++i) {
        double s = (i - 128) * 0.00390625;  // 1/256
        // Cosine bands of 5, 4 and 6 periods over the palette (31.4159265 = 10 pi, and so on).
        float p = static_cast<float>((std::cos(s * 31.4159265) + 1) * 0.5);
        float q = static_cast<float>((std::cos(s * 25.1327412) + 1) * 0.5);
        double r = (std::cos(s * 37.6991118) + 1) * 0.5;
        uint32_t c0 = static_cast<uint32_t>(255 - static_cast<int>(p * 32.0 + q * 32.0)) & 0xFF;
        uint32_t c1 = static_cast<uint32_t>(255 - static_cast<int>(r * 32 + p * 42.0)) & 0xFF;
        uint32_t c2 = static_cast<uint32_t>(255 - static_cast<int>(r * 16 + p * 16.0 + q * 42.0)) & 0xFF;
        palette[i] = c0 | c1 << 8 | c2 << 16;
    }
    return 1;
}

void scroller_frame(pixmap* frame)
{
    latch_time(st.part_start);
    float c = beats_since(st.part_start);
    int first = scroller_first_row(c);
    // The tint bands fall ten palette entries a beat; the index wraps at 256.
    double kd = c * -10.0;
    uint32_t k = static_cast<uint32_t>(kd > -1e9 && kd < 1e9 ? static_cast<int64_t>(kd) : 0);
    int rows = frame->height < SCREEN_H ? frame->height : SCREEN_H;
    for (int i = 0; i < rows; ++i) {
        uint32_t* out = frame->pixels + i * SCREEN_W;
        pixels_fade_to(out, st.text_pic->pixels + (first + i) * SCROLL_W, 0, st.row_fade[i], SCROLL_W);
        pixels_modulate(out, out, st.palette[(k + static_cast<uint32_t>(i)) & 255], SCROLL_W);
    }
}
