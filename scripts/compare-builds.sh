#!/usr/bin/env bash
# Builds two states of the project side by side and compares what REELLS and TAPCAT write, byte
# for byte with their exit codes, on the shipped example and on generated catalogues: random
# trees of every text kind, Cyrillic names, equal names, long chains, folders of 4 GB and more,
# the benchmark's large shapes, and damaged copies of all of them (cut short, offsets bent).
# Then tapeshelf on a shelf of those catalogues and of the TDR example with damaged copies:
# find, ls, export and stats in every format (standard output and standard error), and the web
# view's JSON (the tapes, every folder's listing, the search). A difference that is only twin
# folders' ":N" marks (the second and later folders of one name in one folder) is counted apart;
# every other difference fails.
#
#   scripts/compare-builds.sh BASE [OTHER]
#
# BASE and OTHER are revisions (OTHER defaults to the working tree, "."). The builds and the
# generated files go to build/compare. Exits non-zero when any output differs. Needs python3.
# TAPE_COMPARE_ENTRIES sets the size of the large shapes (default 200000); TAPE_JOBS the build's
# parallelism.
set -euo pipefail
# The programs' console encoding follows the locale: both revisions write code page 866 in "C"
# (revisions before that choice wrote 866 into every pipe).
export LC_ALL=C
unset LC_CTYPE LANG

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
base_rev=${1:?usage: compare-builds.sh BASE [OTHER]}
other_rev=${2:-.}
jobs=${TAPE_JOBS:-$(nproc)}
entries=${TAPE_COMPARE_ENTRIES:-200000}
work="$root/build/compare"
mkdir -p "$work"

# The sources of a revision ("." = the working tree) in a folder of their own, then a Release
# build of the programs and the benchmark's catalogue generator.
build_state() {
  local rev=$1 name=$2
  local src="$work/src-$name" out="$work/build-$name"
  rm -rf "$src"
  mkdir -p "$src"
  if [ "$rev" = "." ]; then
    (cd "$root" && git ls-files -co --exclude-standard -z | xargs -0 cp --parents -t "$src")
  else
    (cd "$root" && git archive "$rev") | tar -x -C "$src"
  fi
  cmake -S "$src" -B "$out" -DCMAKE_BUILD_TYPE=Release >"$work/configure-$name.log"
  cmake --build "$out" -j "$jobs" --target reells tapcat reells_bench tapeshelf >"$work/build-$name.log"
}

echo "==== building $base_rev and $other_rev"
build_state "$base_rev" base
build_state "$other_rev" other

cats="$work/catalogues"
rm -rf "$cats"
mkdir -p "$cats"
cp "$root/examples/TAPE07.AVT" "$cats/example.avt"
for shape in flat balanced deep; do
  "$work/build-base/bin/reells_bench" --make "$shape" "$entries" "$cats/$shape.avt" >/dev/null
done

echo "==== generating catalogues"
python3 - "$cats" <<'PYTHON'
import os, random, struct, sys

out = sys.argv[1]

def dos_time(rng):
    if rng.random() < 0.05:
        return rng.getrandbits(32)  # anything, dates that are none included
    return ((rng.randint(0, 60) << 25) | (rng.randint(1, 12) << 21) | (rng.randint(1, 28) << 16)
            | (rng.randint(0, 23) << 11) | (rng.randint(0, 59) << 5) | rng.randint(0, 29))

LATIN = b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-.!~"
CYRILLIC = bytes(range(0xC0, 0x100)) + b"\xa8\xb8\xa6\xb9"

def name(rng, pool):
    if pool and rng.random() < 0.15:
        return rng.choice(pool)  # equal names, or the same in another case
    kind = rng.random()
    if kind < 0.1:
        base = rng.choice(pool) if pool else b"COMMONPREFIX"
        return base[:rng.randint(0, len(base))] + bytes(rng.choice(LATIN) for _ in range(rng.randint(0, 4)))
    length = rng.choice([1, 2, 5, 8, 11, 12, 13, 16, 17, 20, 21, 30, 60, 300])
    alphabet = CYRILLIC + LATIN if rng.random() < 0.4 else LATIN
    n = bytes(rng.choice(alphabet) for _ in range(length))
    if rng.random() < 0.3:
        n = n.upper()
    return n

def description(rng):
    r = rng.random()
    if r < 0.5:
        return b""
    words = [bytes(rng.choice(LATIN + CYRILLIC) for _ in range(rng.randint(1, 9))) for _ in range(rng.randint(1, 40))]
    text = b" ".join(words)
    if rng.random() < 0.3:
        text = text.replace(b" ", b"\r\n", rng.randint(1, 3))
    if rng.random() < 0.1:
        text += b"\r"
    return text

class Writer:
    def __init__(self):
        self.data = bytearray(36 + 40)

    def text(self, t):
        if not t:
            return 0
        pieces = [t[i:i + 36] for i in range(0, len(t), 36)]
        offsets = []
        for p in pieces:
            offsets.append(len(self.data))
            self.data += b"\0" * 4 + p.ljust(36, b"\0")
        for a, b in zip(offsets, offsets[1:]):
            struct.pack_into("<I", self.data, a, b)
        return offsets[0]

    def entry(self, nm, is_dir, size, time, desc, rng):
        if desc:
            kind = 3 if len(nm) > 12 or rng.random() < 0.3 else 2
        elif len(nm) > 16:
            kind = 3
        elif len(nm) > 12:
            kind = 0
        else:
            kind = rng.choice([0, 1, 2, 3])
        area = bytearray(16)
        if kind == 3:
            struct.pack_into("<I", area, 0, self.text(nm))
        else:
            room = 16 if kind == 0 else 12
            area[:min(room, len(nm))] = nm[:room]
        if kind >= 2:
            struct.pack_into("<I", area, 12, self.text(desc))
        at = len(self.data)
        flags = (0x10 if is_dir else 0) | (kind << 2) | (rng.getrandbits(8) & 0xE3)
        rec = bytearray(40)
        struct.pack_into("<IIII", rec, 0, 0, 0, size, time)
        rec[0x15] = flags
        rec[0x18:0x28] = area
        self.data += rec
        return at

    def link(self, offsets, rng):
        # A random binary tree over the entries of one folder; no order by name.
        if not offsets:
            return 0
        rng.shuffle(offsets)
        top = offsets[0]
        for o in offsets[1:]:
            cur = top
            while True:
                side = rng.choice([0, 4])
                nxt = struct.unpack_from("<I", self.data, cur + side)[0]
                if nxt == 0:
                    struct.pack_into("<I", self.data, cur + side, o)
                    break
                cur = nxt
        return top

def folder(w, rng, depth, pool, budget):
    offsets = []
    count = rng.randint(0, 12 if depth > 0 else 25)
    for _ in range(count):
        if budget[0] <= 0:
            break
        budget[0] -= 1
        nm = name(rng, pool)
        pool.append(nm.lower() if rng.random() < 0.3 else nm)
        if rng.random() < 0.3 and depth < 7:
            child = folder(w, rng, depth + 1, pool, budget) if rng.random() < 0.85 else 0
            offsets.append(w.entry(nm, True, child, dos_time(rng), description(rng), rng))
        else:
            size = rng.choice([0, 1, 999, 1000, 123456, 2 ** 31 - 1, 2 ** 31, 2 ** 32 - 1, rng.getrandbits(32)])
            offsets.append(w.entry(nm, False, size, dos_time(rng), description(rng), rng))
    return w.link(offsets, rng)

def catalogue(seed):
    rng = random.Random(seed)
    w = Writer()
    root = folder(w, rng, 0, [], [rng.choice([0, 5, 50, 400, 3000])])
    fmt = rng.choice([0, 3, 8, 9, 200])
    struct.pack_into("<4siiIIIiII", w.data, 0, b"AVTP", rng.randint(-5, 5), rng.getrandbits(31), 0, 0, root,
                     rng.getrandbits(31), 0, 36)
    struct.pack_into("<iHH8s", w.data, 36, rng.choice([0, 0, 0, 77]), fmt, rng.getrandbits(16),
                     bytes(rng.choice(LATIN + CYRILLIC + b"\0") for _ in range(8)))
    return bytes(w.data)

def damage(data, rng):
    data = bytearray(data)
    how = rng.random()
    if how < 0.4:
        return bytes(data[:rng.randint(0, len(data))])
    for _ in range(rng.randint(1, 6)):
        at = rng.randrange(0, max(1, len(data) - 4))
        choice = rng.random()
        if choice < 0.5:
            value = rng.choice([0xFFFFFFF0, 0x80000000, len(data) + rng.randint(-40, 40), rng.randrange(0, len(data) + 1)])
            struct.pack_into("<I", data, at, value & 0xFFFFFFFF)
        else:
            data[at] = rng.getrandbits(8)
    return bytes(data)

for seed in range(60):
    good = catalogue(seed)
    with open(os.path.join(out, "random%02d.avt" % seed), "wb") as f:
        f.write(good)
    rng = random.Random(1000 + seed)
    for k in range(3):
        with open(os.path.join(out, "damaged%02d_%d.avt" % (seed, k)), "wb") as f:
            f.write(damage(good, rng))
for index, shape in enumerate(["example", "balanced", "deep"]):
    data = open(os.path.join(out, shape + ".avt"), "rb").read()
    rng = random.Random(5000 + index)
    for k in range(2):
        with open(os.path.join(out, "%s-damaged%d.avt" % (shape, k)), "wb") as f:
            f.write(damage(data, rng))
# Folders whose sizes double level by level through shared children: sums that go round 64 bits.
wrap = Writer()
top = wrap.entry(b"BIG.DAT", False, 0xFFFFFFFF, 0x2A510000, b"", random.Random(7))
for k in range(1, 41):
    b = wrap.entry(b"B%02d" % k, True, top, 0x2A510000, b"", random.Random(k))
    a = wrap.entry(b"A%02d" % k, True, top, 0x2A510000, b"", random.Random(k))
    struct.pack_into("<I", wrap.data, a, b)
    top = a
struct.pack_into("<4siiIIIiII", wrap.data, 0, b"AVTP", 1, 0, 0, 0, top, 0, 0, 36)
with open(os.path.join(out, "wrap.avt"), "wb") as f:
    f.write(bytes(wrap.data))
with open(os.path.join(out, "notavt.avt"), "wb") as f:
    f.write(b"avtp" + bytes(60))
with open(os.path.join(out, "short.avt"), "wb") as f:
    f.write(b"AV")
os.mkdir(os.path.join(out, "folder.avt"))
PYTHON

failures=0
compared=0
# Runs one program of both builds in the same folder and compares output and exit code.
compare_run() {
  local folder=$1 program=$2
  shift 2
  local code_base=0 code_other=0
  (cd "$folder" && TAPCAT_CLOCK="2026-12-15 07:16:00,2026-12-15 07:16:09" "$work/build-base/bin/$program" "$@") \
    >"$work/out-base" 2>/dev/null || code_base=$?
  if [ "$program" = tapcat ]; then cp "$folder/LIST.TXT" "$work/list-base" 2>/dev/null || : >"$work/list-base"; rm -f "$folder/LIST.TXT"; fi
  (cd "$folder" && TAPCAT_CLOCK="2026-12-15 07:16:00,2026-12-15 07:16:09" "$work/build-other/bin/$program" "$@") \
    >"$work/out-other" 2>/dev/null || code_other=$?
  if [ "$program" = tapcat ]; then cp "$folder/LIST.TXT" "$work/list-other" 2>/dev/null || : >"$work/list-other"; rm -f "$folder/LIST.TXT"; fi
  compared=$((compared + 1))
  if [ "$code_base" != "$code_other" ] || ! cmp -s "$work/out-base" "$work/out-other" ||
     { [ "$program" = tapcat ] && ! cmp -s "$work/list-base" "$work/list-other"; }; then
    failures=$((failures + 1))
    echo "DIFFERS: $program $* in $folder (exit $code_base / $code_other)"
  fi
}

echo "==== comparing REELLS"
for file in "$cats"/*.avt; do
  for option in "" /R /D /I; do
    # shellcheck disable=SC2086
    compare_run "$cats" reells "$(basename "$file")" $option
  done
done
compare_run "$cats" reells
compare_run "$cats" reells missing
compare_run "$cats" reells /I

echo "==== comparing TAPCAT"
# The example as shipped, then configurations over the generated catalogues whose areas are
# folders REELLS /D finds in them (and some that are not there), in several settings.
tapcat_dir="$work/tapcat"
rm -rf "$tapcat_dir"
mkdir -p "$tapcat_dir"
cp "$root"/examples/TAPE07.* "$tapcat_dir"/
printf 'OUTFILE LIST.TXT\r\n' >>"$tapcat_dir/TAPE07.INI"
compare_run "$tapcat_dir" tapcat TAPE07
n=0
for file in "$cats"/*.avt; do
  [ -f "$file" ] || continue
  n=$((n + 1))
  cp "$file" "$tapcat_dir/CAT$n.AVT"
  "$work/build-base/bin/reells" "$file" /D 2>/dev/null | tail -n +5 | tr -d '\r' | sed 's/^\\//' >"$work/folders" || true
  for variant in 0 1 2; do
    {
      printf 'FILENAME CAT%s.AVT\r\nOUTFILE LIST.TXT\r\nTITLE\r\nCOMMENT "Compare %s"\r\n' "$n" "$variant"
      case $variant in
        0) printf 'SHOWDOTS yes\r\nMAXNAMELEN 12\r\nINCLUDEDIRS yes\r\n' ;;
        1) printf 'SHOWDOTS no\r\nMAXNAMELEN 0\r\nPRESERVECASE yes\r\nSTATISTICS no\r\n' ;;
        2) printf 'MAXNAMELEN 20\r\nNEWDAYS 255\r\n' ;;
      esac
      # Paths that fit a configuration line, a different handful for each variant.
      awk 'length($0) <= 120' "$work/folders" | awk -v v="$variant" \
        'NR % 3 == v && picked < 6 { picked++; printf "AREA %s;%s;%d\r\n", $0, (NR % 4 == 0 ? "Desc" : ""), NR % 2 }'
      printf 'AREA NOT\\THERE;Missing\r\nAREA /\r\n'
    } >"$tapcat_dir/CONF$n.INI"
    compare_run "$tapcat_dir" tapcat "CONF$n.INI"
  done
done
compare_run "$tapcat_dir" tapcat
compare_run "$tapcat_dir" tapcat MISSING

echo "==== comparing tapeshelf"
shelf="$work/shelf"
rm -rf "$shelf"
mkdir -p "$shelf/avt" "$shelf/tdr"
# The generated catalogues but the large shapes, whose paths alone would make gigabytes.
for file in "$cats"/*.avt; do
  case $(basename "$file") in
    flat*|balanced*|deep*|folder.avt) ;;
    *) cp "$file" "$shelf/avt/" ;;
  esac
done
mkdir -p "$shelf/avt/folder.avt"
cp "$root/examples/TAPE07.AVT" "$root/examples/TAPE08.TDR" "$shelf/"
python3 - "$root/examples/TAPE08.TDR" "$shelf/tdr" <<'PYTHON'
import os, random, sys
data = open(sys.argv[1], "rb").read()
for k in range(40):
    rng = random.Random(9000 + k)
    d = bytearray(data)
    if k % 4 == 0:
        d = d[:rng.randint(4, len(d))]
    for _ in range(rng.randint(1, 6)):
        at = rng.randrange(4, len(d)) if len(d) > 4 else 0
        d[at] = rng.getrandbits(8)
    open(os.path.join(sys.argv[2], "DAMAGED%02d.TDR" % k), "wb").write(bytes(d))
PYTHON

twin_only=0
# Runs tapeshelf of both builds and compares standard output, standard error and exit code;
# a difference of twin marks only is counted in twin_only.
compare_shelf() {
  local code_base=0 code_other=0
  (cd "$shelf" && "$work/build-base/bin/tapeshelf" "$@") >"$work/out-base" 2>"$work/err-base" || code_base=$?
  (cd "$shelf" && "$work/build-other/bin/tapeshelf" "$@") >"$work/out-other" 2>"$work/err-other" || code_other=$?
  compared=$((compared + 1))
  if [ "$code_base" = "$code_other" ] && cmp -s "$work/out-base" "$work/out-other" &&
     cmp -s "$work/err-base" "$work/err-other"; then
    return
  fi
  if [ "$code_base" = "$code_other" ] && cmp -s "$work/err-base" "$work/err-other" &&
     python3 "$work/twin-marks.py" "$work/out-base" "$work/out-other"; then
    twin_only=$((twin_only + 1))
    return
  fi
  failures=$((failures + 1))
  echo "DIFFERS: tapeshelf $* (exit $code_base / $code_other)"
}
# Exit 0 when the second file is the first with twin marks (":N", N of 2 and more) added and
# nothing else changed.
cat >"$work/twin-marks.py" <<'PYTHON'
import re, sys
mark = re.compile(rb":(?:[2-9]|[1-9][0-9]+)")
# Line by line: a line of the second may hold marks where the first has none, nothing else.
def only_marks(base, other):
    i = j = 0
    while i < len(base) or j < len(other):
        if i < len(base) and j < len(other) and base[i] == other[j]:
            i += 1
            j += 1
            continue
        found = mark.match(other, j)
        if not found:
            return False
        j = found.end()
    return True
with open(sys.argv[1], "rb") as b, open(sys.argv[2], "rb") as o:
    base, other = b.read().split(b"\n"), o.read().split(b"\n")
sys.exit(0 if len(base) == len(other) and all(x == y or only_marks(x, y) for x, y in zip(base, other)) else 1)
PYTHON

for format in "" --json --csv; do
  # shellcheck disable=SC2086
  {
    compare_shelf find '*' . $format
    compare_shelf find '*a*' --path . $format
    compare_shelf find '*' --type d . $format
    compare_shelf find '*.*' --type f --larger 1000 --older 2001-01-01 . $format
    compare_shelf find '*' --description e . $format
    compare_shelf find '*письм*' . $format
    compare_shelf export . $format
    compare_shelf stats . $format
    for catalogue in TAPE07.AVT TAPE08.TDR avt/*.avt tdr/*.TDR; do
      compare_shelf ls "$catalogue" $format
      compare_shelf ls -R "$catalogue" $format
    done
    compare_shelf ls -R TAPE08.TDR DOCS $format
    compare_shelf ls TAPE08.TDR DOCS/ПИСЬМА $format
  }
done

echo "==== comparing tapeshelf serve (the JSON API)"
# Both servers on free ports; every tape, every folder's listing (each build's own paths, taken
# in the same order) and the search, page by page.
if python3 - "$work" "$shelf" <<'PYTHON'
import json, os, re, subprocess, sys, time, urllib.parse, urllib.request
work, shelf = sys.argv[1:3]
# Straight to the servers on this machine, past any proxy the environment names.
opener = urllib.request.build_opener(urllib.request.ProxyHandler({}))
def get(address, path, query):
    try:
        with opener.open(address + path + "?" + urllib.parse.urlencode(query), timeout=60) as answer:
            return answer.status, answer.read()
    except urllib.error.HTTPError as error:
        return error.code, error.read()
    except urllib.error.URLError:
        return 0, b""
def start(name):
    process = subprocess.Popen([os.path.join(work, "build-" + name, "bin", "tapeshelf"), "serve", "--port", "0", shelf],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    os.set_blocking(process.stdout.fileno(), False)
    said = b""
    for _ in range(600):
        said += process.stdout.read() or b""
        found = re.search(rb"http://[^/\s]+(?=/)", said)
        if found and get(found.group(0).decode(), "/api/tapes", {})[0] == 200:
            return process, found.group(0).decode()
        time.sleep(0.1)
    process.kill()
    sys.exit("serve of %s did not start" % name)
servers = {name: start(name) for name in ("base", "other")}
compared = differ = twin_only = 0
def strip_twins(text):
    return re.sub(rb":(?:[2-9]|[1-9][0-9]+)(?=[/\"])", b"", text)
def compare(path, queries):
    global compared, differ, twin_only
    answers = [get(servers[name][1], path, q) for name, q in zip(("base", "other"), queries)]
    compared += 1
    if answers[0] == answers[1]:
        return answers
    # The web view numbered twins before too, in another order: marks may move between them.
    if answers[0][0] == answers[1][0] and strip_twins(answers[0][1]) == strip_twins(answers[1][1]):
        twin_only += 1
        return answers
    differ += 1
    print("DIFFERS: %s %s" % (path, queries[1]))
    return answers
try:
    tapes = json.loads(compare("/api/tapes", [{}, {}])[0][1])["tapes"]
    folders = [[], []]  # (tape, path) of every folder, as each build names it
    for kind in ("d", "f"):
        for page in range(1, 100000):
            answers = compare("/api/find", [{"pattern": "*", "type": kind, "per_page": 1000, "page": page}] * 2)
            bodies = [json.loads(a[1]) if a[0] == 200 else {} for a in answers]
            if not bodies[1].get("entries"):
                break
            if kind == "d":
                for k in (0, 1):
                    folders[k].extend((e["tape"], e["path"]) for e in bodies[k]["entries"])
    for tape in tapes:
        compare("/api/ls", [{"tape": tape["id"]}] * 2)
    for (tape, base_path), (_, other_path) in zip(*folders):
        # A twin folder: the base build reached another folder of that name.
        if other_path != base_path or folders[0].count((tape, base_path)) > 1:
            twin_only += 1
            continue
        compare("/api/ls", [{"tape": tape, "path": base_path}] * 2)
    compare("/api/find", [{"pattern": "*письм*"}] * 2)
finally:
    for process, _ in servers.values():
        process.terminate()
print("==== serve: %d requests compared, %d differ, %d differ only by twin marks" % (compared, differ, twin_only))
sys.exit(1 if differ else 0)
PYTHON
then :; else failures=$((failures + 1)); fi

echo "==== tapeshelf: $twin_only runs differ only by twin marks"
echo "==== $compared runs compared, $failures differ"
[ "$failures" -eq 0 ]
