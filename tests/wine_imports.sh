#!/usr/bin/env bash
# velmora.exe as handed out: a stripped 64-bit GUI program that imports only DLLs every Windows has (no
# C++ runtime, SDL or zlib DLL to ship), and a zip holding it with the files beside it and the read-me.
#   tests/wine_imports.sh build-win/velmora.exe
set -euo pipefail
exe=$1
dir=$(dirname "$exe")
objdump=x86_64-w64-mingw32-objdump
fail() { echo "$*" >&2; exit 1; }

headers=$($objdump -p "$exe")
grep -q "^Magic.*020b" <<<"$headers" || fail "not a 64-bit (PE32+) program"
grep -Eq "^Subsystem[[:space:]]+00000002" <<<"$headers" || fail "not a GUI subsystem program"
$objdump -h "$exe" | grep -q "\.debug_" && fail "the program carries debugging information"
[ "$($objdump -t "$exe" | grep -c '^\[')" -eq 0 ] || fail "the program carries a symbol table"

# The DLLs that ship with Windows itself.
system_dlls="advapi32 comctl32 comdlg32 gdi32 imm32 kernel32 msvcrt ole32 oleaut32 rpcrt4 setupapi shell32 user32
  version winmm dinput8 dxgi d3d9 d3d11 hid cfgmgr32"
imports=$($objdump -p "$exe" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
[ -n "$imports" ] || fail "no imports found"
for dll in $imports; do
  grep -qw "${dll%.dll}" <<<"$system_dlls" || fail "imports $dll, which is not part of Windows"
done
echo "imports: $(echo $imports)"

# The zip: one folder with the program, its files and the read-me; the data is the native build's.
zip=$dir/velmora-windows.zip
python3 - "$zip" "$exe" "$dir" <<'EOF'
import os, sys, zipfile
zip_path, exe, folder = sys.argv[1:4]
with zipfile.ZipFile(zip_path) as z:
    assert z.testzip() is None, "a damaged member"
    names = [n for n in z.namelist() if not n.endswith("/")]
    tops = {n.split("/")[0] for n in names}
    assert len(tops) == 1, f"not one folder: {sorted(tops)}"
    top = tops.pop()
    files = sorted(n.split("/", 1)[1] for n in names)
    want = sorted(["velmora.exe", "data.wef", "music.xm", "setup.bmp", "about.html", "README.txt"])
    assert files == want, f"the zip holds {files}, not {want}"
    for f in want:
        beside = os.path.join(folder, f) if f != "velmora.exe" else exe
        with open(beside, "rb") as b:
            assert z.read(f"{top}/{f}") == b.read(), f"{f} in the zip differs from the one beside the program"
    readme = z.read(f"{top}/README.txt").decode()
    assert "\r\n" in readme and "libopenmpt" in readme, "the read-me lacks Windows line ends or the library versions"
print(f"zip: {top}/ with {len(want)} files, {os.path.getsize(zip_path)} bytes")
EOF
echo "wine imports: ok"
