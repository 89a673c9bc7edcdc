#!/usr/bin/env bash
# The Windows program records video through ffmpeg, started without a shell: a stand-in ffmpeg.exe built
# here keeps what it is given (its arguments, the raw frames on its standard input, the sound file it is
# asked to mux), and the frames and the sound are compared with the native program's recording into a
# folder. The output's folder does not exist yet and its name holds a space, "&" and a letter outside
# ASCII, which a command line through the command interpreter would break. ffmpeg is found beside the
# program, then on the PATH; without any, a message says so and the exit code is 1.
#   tests/wine_record.sh build-win/velmora.exe build/velmora
set -euo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
native=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/wine_desktop.sh"

# The program beside its data in a folder of the test's own, so ffmpeg.exe can be put beside it.
mkdir -p "$work/program" "$work/tools" "$work/native"
cp "$exe" "$(dirname "$exe")"/{data.wef,music.xm} "$work/program/"
cat >"$work/ffmpeg.c" <<'EOF'
/* A stand-in for ffmpeg: appends its arguments to standin.txt beside itself (one a line, "--" after the
   last), copies its standard input to its last argument when its input is "-" (encoding), and otherwise
   (muxing: -i VIDEO -i SOUND ... OUT) copies VIDEO to OUT and SOUND to OUT.received.wav. */
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static int copy(FILE* from, const wchar_t* to)
{
    FILE* out = _wfopen(to, L"wb");
    char buf[65536];
    size_t n;
    if (!from || !out) return 1;
    while ((n = fread(buf, 1, sizeof buf, from)) > 0) fwrite(buf, 1, n, out);
    return fclose(out) != 0;
}

int wmain(int argc, wchar_t** argv)
{
    wchar_t log[MAX_PATH], *slash;
    char utf8[4 * MAX_PATH];
    const wchar_t *video = NULL, *sound = NULL, *out = argv[argc - 1];
    int i, raw = 0, failed;
    GetModuleFileNameW(NULL, log, MAX_PATH);
    slash = wcsrchr(log, L'\\');
    wcscpy(slash + 1, L"standin.txt");
    FILE* f = _wfopen(log, L"ab");
    for (i = 1; i < argc; ++i) {
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, utf8, sizeof utf8, NULL, NULL);
        fprintf(f, "%s\n", utf8);
        if (!wcscmp(argv[i - 1], L"-i") && !wcscmp(argv[i], L"-")) raw = 1;
        else if (!wcscmp(argv[i - 1], L"-i")) *(video ? &sound : &video) = argv[i];
    }
    fprintf(f, "--\n");
    fclose(f);
    if (raw) {
        _setmode(_fileno(stdin), _O_BINARY);
        return copy(stdin, out);
    }
    if (!video || !sound) return 2;
    wchar_t received[MAX_PATH];
    swprintf(received, MAX_PATH, L"%ls.received.wav", out);
    FILE* v = _wfopen(video, L"rb");
    FILE* s = _wfopen(sound, L"rb");
    failed = copy(v, out) || copy(s, received);
    return failed;
}
EOF
x86_64-w64-mingw32-gcc -municode -O2 -o "$work/tools/ffmpeg.exe" "$work/ffmpeg.c"
start_wine_desktop 73

# The native recording into a folder: the frames and the sound the video must carry.
env -u DISPLAY SDL_VIDEODRIVER=dummy "$native" --part 6 --fps 5 --record "$work/native" >"$work/native.log"

# ffmpeg beside the program; the program started from elsewhere, the output named the Windows way.
cp "$work/tools/ffmpeg.exe" "$work/program/"
out="$work/out dir & ç/sub"
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && "$wine" "$work/program/velmora.exe" --part 6 --fps 5 --record "$(windows_path "$work")\\out dir & ç\\sub\\show.mp4" \
  >"$work/beside.log" 2>&1) || { echo "velmora.exe --record with ffmpeg beside it failed:" >&2; cat "$work/beside.log" >&2; exit 1; }
python3 - "$work/program/standin.txt" "$out" "$work/native" <<'EOF'
import os, struct, subprocess, sys
log, out, native = sys.argv[1:4]
calls = open(log, encoding="utf-8").read().split("--\n")[:-1]
assert len(calls) == 2, f"ffmpeg started {len(calls)} times, not twice (encode, mux): {calls}"
encode, mux = (c.splitlines() for c in calls)
show = os.path.join(out, "show.mp4")
for want in (["-f", "rawvideo"], ["-pix_fmt", "rgb24"], ["-s", "320x240"], ["-r", "5"], ["-i", "-"],
             ["-vf", "scale=iw*4:ih*4:flags=neighbor"], ["-c:v", "libx264"]):
    assert any(encode[i:i + 2] == want for i in range(len(encode))), f"encoding without {want}: {encode}"
assert mux[-1].replace("\\", "/").endswith("out dir & ç/sub/show.mp4"), f"muxed into {mux[-1]!r}"
assert ["-movflags", "+faststart"] in [mux[i:i + 2] for i in range(len(mux))], mux

# The frames: the raw stream, frame by frame, against the native PNGs.
frame = 320 * 240 * 3
data = open(show, "rb").read()
pngs = sorted(f for f in os.listdir(native) if f.endswith(".png"))
assert len(data) == len(pngs) * frame, f"{len(data) / frame} frames received, the native recording has {len(pngs)}"
differ = 0
for k, name in enumerate(pngs):
    want = subprocess.run(["convert", os.path.join(native, name), "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    got = data[k * frame:(k + 1) * frame]
    if got != want:
        bad = [i for i in range(frame) if got[i] != want[i]]
        worst = max(abs(got[i] - want[i]) for i in bad)
        assert worst <= 1 and len(bad) <= frame // 1000, f"{name}: {len(bad)} bytes differ, up to {worst}"
        differ += 1

# The sound: 16-bit stereo PCM as long as the frames, the native recording's samples.
def wav(path):
    b = open(path, "rb").read()
    assert b[:4] == b"RIFF" and b[8:16] == b"WAVEfmt ", path
    fmt, channels, rate, _, _, bits = struct.unpack("<HHIIHH", b[20:36])
    assert b[36:40] == b"data", path
    return (fmt, channels, rate, bits), b[44:44 + struct.unpack("<I", b[40:44])[0]]
(form, sound), (native_form, native_sound) = wav(show + ".received.wav"), wav(os.path.join(native, "music.wav"))
assert form == native_form and form[:2] == (1, 2) and form[3] == 16, (form, native_form)
assert len(sound) == len(pngs) * form[2] // 5 * 4 == len(native_sound), (len(sound), len(native_sound))
a, b = (struct.unpack(f"<{len(s) // 2}h", s) for s in (sound, native_sound))
worst = max(abs(x - y) for x, y in zip(a, b))
assert worst <= 2, f"the sound differs from the native recording's by up to {worst}"
assert max(map(abs, a)) > 1000, "the sound is silent"
print(f"wine record: {len(pngs)} frames of 320x240 through the pipe ({differ} off by at most 1), "
      f"{len(a) // 2} sound frames at {form[2]} Hz (at most {worst} from the native ones)")
EOF

# ffmpeg on the PATH only.
rm "$work/program/ffmpeg.exe"
(cd "$work/elsewhere" && WINEPATH=$(windows_path "$work/tools") "$wine" "$work/program/velmora.exe" --part 6 --fps 30 \
  --record "$work/path.mkv" >"$work/path.log" 2>&1) || { echo "velmora.exe --record with ffmpeg on the PATH failed:" >&2; cat "$work/path.log" >&2; exit 1; }
[ -s "$work/path.mkv" ] && grep -q '^-r$' "$work/tools/standin.txt" || { echo "ffmpeg on the PATH was not used" >&2; exit 1; }
echo "wine record: ffmpeg found on the PATH"

# No ffmpeg anywhere: a message and exit code 1, no file.
status=0
(cd "$work/elsewhere" && "$wine" "$work/program/velmora.exe" --part 6 --fps 5 --record "$work/none.mp4" >"$work/none.log" 2>&1) || status=$?
cat "$work/none.log"
[ "$status" -eq 1 ] || { echo "without ffmpeg the exit code is $status, not 1" >&2; exit 1; }
grep -q "needs ffmpeg" "$work/none.log" || { echo "without ffmpeg no message says so" >&2; exit 1; }
[ ! -e "$work/none.mp4" ] || { echo "without ffmpeg a file was written" >&2; exit 1; }
echo "wine record: without ffmpeg, a message and exit code 1"
