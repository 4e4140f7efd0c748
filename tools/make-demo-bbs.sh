#!/usr/bin/env bash
# Makes a sample BBS directory laid out as DOS left it: upper-case names and a
# backslash data path. Usage: make-demo-bbs.sh DIR
set -eu
dir=$1
rm -rf "$dir"
mkdir -p "$dir/DATA"
python3 - "$dir" <<'PY'
import struct, sys
d = sys.argv[1]
path = b"C:\\" + b"\\".join(p.encode() for p in [d.rstrip("/").split("/")[-1], "DATA"]) + b"\\"
sysrec = bytearray(9471)
sysrec[0] = len(path)
sysrec[1:1 + len(path)] = path
struct.pack_into("<I", sysrec, 5902, 0)
open(f"{d}/RENEGADE.DAT", "wb").write(sysrec)
hist = bytearray()
for day in range(5):
    rec = bytearray(45)
    struct.pack_into("<H", rec, 21, 10 + day)
    hist += rec
open(f"{d}/DATA/HISTORY.DAT", "wb").write(hist)
def caller(name, where, time, dow):
    rec = bytearray(92)
    def put(off, cap, text):
        text = text[:cap]
        rec[off] = len(text)
        rec[off + 1:off + 1 + len(text)] = text
    struct.pack_into("<I", rec, 0, 0)
    put(4, 36, name)
    struct.pack_into("<H", rec, 41, 1)
    put(43, 30, where)
    put(74, 5, b"LoCaL")
    put(80, 8, time)
    struct.pack_into("<H", rec, 89, dow)
    return rec
laston = caller(b"Night Owl", b"Dial-up", b"11:58p", 1) + caller(b"Early Bird", b"Telnet", b"06:02a", 1)
open(f"{d}/DATA/LASTON.DAT", "wb").write(laston)
open(f"{d}/TORVANE.CFG", "wb").write(b"The Sysop\r\nThe Console\r\n")
PY
echo "sample BBS in $dir: RENEGADE.DAT, TORVANE.CFG, DATA/HISTORY.DAT, DATA/LASTON.DAT"
