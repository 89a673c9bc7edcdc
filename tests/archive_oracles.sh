#!/usr/bin/env bash
# The built archive read by outside tools: unzip and python's zipfile, with the password, give back every
# member byte for byte; the whole file's CRC-32 is the one the program checks; the builder is repeatable.
set -euo pipefail
mkdata=$1
archive=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/members"
"$mkdata" --members "$work/members"
"$mkdata" "$work/again.wef"
cmp "$archive" "$work/again.wef"

unzip -t -P tarnivoplendus "$archive"
mkdir "$work/unzipped"
unzip -q -P tarnivoplendus "$archive" -d "$work/unzipped"
diff -r "$work/members" "$work/unzipped"

python3 - "$archive" "$work/members" <<'PY'
import sys, zipfile, zlib, pathlib
archive, members = sys.argv[1], pathlib.Path(sys.argv[2])
data = pathlib.Path(archive).read_bytes()
crc = zlib.crc32(data)
assert crc == 0xAB066D8D, hex(crc)
with zipfile.ZipFile(archive) as z:
    names = z.namelist()
    assert sorted(names) == sorted(p.name for p in members.iterdir()), names
    kinds = set()
    for info in z.infolist():
        assert not info.flag_bits & 8, info.filename          # no data descriptors
        kinds.add(bool(info.flag_bits & 1))
        body = z.read(info, pwd=b"tarnivoplendus")
        assert body == (members / info.filename).read_bytes(), info.filename
    assert kinds == {True, False}, "both encrypted and plain members"
print(f"archive: {len(names)} members, crc32 {crc:#010x}")
PY
