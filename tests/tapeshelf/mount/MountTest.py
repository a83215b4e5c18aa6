#!/usr/bin/python3
"""tapeshelf mount, mounted for real: the shipped example shelf and small shelves made per
test in a temporary folder, checked against what tapeshelf's own commands say of the same
catalogues.

    MountTest.py TAPESHELF EXAMPLES WRITE_SHELF

Needs a usable /dev/fuse (and fusermount3 when not run as root); without them it says why and
exits 77 (skipped), unless TAPE_REQUIRE_FUSE is set (as the test script's release stage sets
it where /dev/fuse exists), when that is a failure. Every mount a test makes is unmounted
when the test ends, passed or failed, and every wait has a limit.
"""

import ctypes
import errno
import json
import os
import select
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

SKIP = 77
TAPESHELF = ""
EXAMPLES = ""
WRITE_SHELF = ""  # writes a generated shelf: FOLDER TAPES FILES_PER_FOLDER
WAIT = 20  # seconds any one step may take before the test gives up


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=WAIT, **kwargs)


def tapeshelf_json(*args):
    result = run([TAPESHELF, *args, "--json"])
    assert result.returncode == 0, result.stderr
    return [json.loads(line) for line in result.stdout.splitlines()]


def mounted(point):
    real = os.path.realpath(point)
    with open("/proc/self/mountinfo", encoding="utf-8") as table:
        return any(line.split()[4] == real for line in table)


def fuse_unusable():
    """Why this machine cannot mount with FUSE, or None."""
    if shutil.which("getfattr") is None:
        return "getfattr (package attr) is not installed"
    try:
        os.close(os.open("/dev/fuse", os.O_RDWR))
    except OSError as error:
        return f"/dev/fuse cannot be opened: {error.strerror}"
    if os.geteuid() != 0 and shutil.which("fusermount3") is None:
        return "fusermount3 (package fuse3) is not installed"
    return None


def end_with_parent():
    """In a started mount: SIGTERM (which unmounts) when this test process ends, however it
    ends (a timeout of the test run kills it)."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.05)
    raise AssertionError(f"gave up waiting for {what}")


class Mount:
    """`tapeshelf mount ARGS... POINT` in the foreground, its standard error kept in a file;
    ended (and unmounted) by close() whatever state it is in."""

    def __init__(self, folder, args, point=None):
        self.point = point or os.path.join(folder, "mnt")
        os.makedirs(self.point, exist_ok=True)
        self.errors = open(os.path.join(folder, f"stderr-{id(self)}"), "w+", encoding="utf-8")
        self.process = subprocess.Popen([TAPESHELF, "mount", *args, self.point], stdout=subprocess.PIPE,
                                        stderr=self.errors, text=True, preexec_fn=end_with_parent)
        ready, _, _ = select.select([self.process.stdout], [], [], WAIT)
        self.banner = self.process.stdout.readline() if ready else ""
        if not mounted(self.point):
            self.close()
            raise AssertionError(f"not mounted: {self.banner!r} {self.stderr()!r}")

    def path(self, *parts):
        return os.path.join(self.point, *parts)

    def stderr(self):
        self.errors.seek(0)
        return self.errors.read()

    def wait(self):
        code = self.process.wait(timeout=WAIT)
        self.process.stdout.close()
        return code

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=WAIT)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if mounted(self.point):
            subprocess.run(["fusermount3", "-u", "-z", self.point], capture_output=True, timeout=WAIT)
        self.process.stdout.close()
        self.errors.close()


class MountCase(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tapeshelf-mount-")
        self.mounts = []

    def tearDown(self):
        for m in reversed(self.mounts):
            m.close()
        shutil.rmtree(self.folder, ignore_errors=True)

    def mount(self, *args, point=None):
        m = Mount(self.folder, list(args), point)
        self.mounts.append(m)
        return m

    def shelf(self, files):
        """A shelf folder of its own: name -> bytes, or a path of the examples to copy."""
        shelf = os.path.join(self.folder, f"shelf{len(os.listdir(self.folder))}")
        os.makedirs(shelf)
        for name, content in files.items():
            self.put(shelf, name, content)
        return shelf

    @staticmethod
    def put(shelf, name, content):
        if isinstance(content, str):
            with open(os.path.join(EXAMPLES, content), "rb") as source:
                content = source.read()
        # Written beside and renamed, as a catalogue program saves: the watcher never reads half
        # a file.
        target = os.path.join(shelf, name)
        with open(target + ".part", "wb") as out:
            out.write(content)
        os.replace(target + ".part", target)


def getfattr(path, name):
    result = run(["getfattr", "--absolute-names", "--only-values", "-n", name, path])
    return result.stdout if result.returncode == 0 else None


def mount_path(listed):
    """A path as `tapeshelf ls` writes it -> the same entry's path in the mount: the N-th twin
    folder, NAME:N in a path, is the folder "NAME (N)" in the file system."""
    parts = []
    for part in listed.split("/"):
        base, colon, number = part.rpartition(":")
        parts.append(f"{base} ({number})" if colon and number.isdigit() and int(number) > 1 else part)
    return "/".join(parts)


def check_every_entry(case, m):
    """Every entry of every example tape in the mount `m` as `tapeshelf ls -R` lists it."""
    for tape in tapeshelf_json("stats", EXAMPLES)[:-1]:
        expected = sorted(
            (mount_path(e["path"]), e["kind"], e["size"] if e["kind"] == "file" else 0, e["date"])
            for e in tapeshelf_json("ls", "-R", tape["catalogue"]))
        seen = []
        root = m.path(tape["tape"])
        for folder, folders, files in os.walk(root):
            inside = os.path.relpath(folder, root)
            for name in folders + files:
                info = os.lstat(os.path.join(folder, name))
                kind = "folder" if stat.S_ISDIR(info.st_mode) else "file"
                path = name if inside == "." else f"{inside}/{name}"
                case.assertEqual(info.st_mode, (stat.S_IFDIR | 0o555) if kind == "folder" else (stat.S_IFREG | 0o444))
                case.assertEqual(info.st_blocks, (info.st_size + 511) // 512)
                case.assertEqual((info.st_uid, info.st_gid), (os.getuid(), os.getgid()))
                date = time.strftime("%Y-%m-%dT%H:%M:%S", time.localtime(info.st_mtime)) if info.st_mtime else None
                seen.append((path, kind, info.st_size, date))
        case.assertEqual(sorted(seen), expected, tape["tape"])


class TreeTest(MountCase):
    """The example shelf mounted whole, against ls, export and stats of the same catalogues."""

    def setUp(self):
        super().setUp()
        self.m = self.mount(EXAMPLES)

    def test_banner_names_the_tapes_and_entries(self):
        self.assertEqual(self.m.banner, f"tapeshelf: 2 tapes, 388 entries mounted on {self.m.point}\n")

    def test_every_entry_has_the_size_time_and_mode_ls_gives_it(self):
        check_every_entry(self, self.m)

    def test_find_counts_the_entries_export_gives(self):
        export = tapeshelf_json("export", EXAMPLES)
        found = run(["find", self.m.point]).stdout.splitlines()
        # The top folder and one folder per tape come on top of the tapes' entries.
        self.assertEqual(len(found), len(export) + 1 + 2)
        large = run(["find", self.m.point, "-type", "f", "-size", "+1M"]).stdout.splitlines()
        self.assertEqual(len(large), sum(1 for e in export if e["kind"] == "file" and e["size"] > 1024 * 1024))

    def test_du_of_a_tape_is_its_bytes_in_stats(self):
        for tape in tapeshelf_json("stats", EXAMPLES)[:-1]:
            du = run(["du", "-sb", self.m.path(tape["tape"])]).stdout.split()[0]
            self.assertEqual(int(du), tape["bytes"], tape["tape"])

    def test_extended_attributes(self):
        catalogue = os.path.join(os.path.realpath(EXAMPLES), "TAPE08.TDR")
        cases = [
            # path in the mount, attribute, value (None: the entry has none)
            ("TAPE08", "user.tape.bytes", "820086923"),
            ("TAPE08", "user.tape.catalogue", catalogue),
            ("TAPE08", "user.tape.description", None),
            ("TAPE08/ФОТО", "user.tape.description", "Фотографии 1999-2002 годов"),
            ("TAPE08/ФОТО", "user.tape.bytes", "54609719"),
            ("TAPE08/ФОТО", "user.tape.catalogue", catalogue),
            ("TAPE08/BACKUP", "user.tape.description", None),
            ("TAPE08/DOCS/ПИСЬМА", "user.tape.bytes", "52195"),
            ("TAPE08/DOCS/ПИСЬМА (2)", "user.tape.bytes", "990"),
            ("TAPE08/DOCS/README.TXT", "user.tape.bytes", None),
            ("TAPE07/DOCS", "user.tape.description", "Документация"),
            ("", "user.tape.catalogue", None),
        ]
        for path, name, value in cases:
            with self.subTest(path=path, name=name):
                self.assertEqual(getfattr(self.m.path(path), name), value)
        listed = run(["getfattr", "--absolute-names", "-d", "-e", "text", self.m.path("TAPE08/ФОТО")]).stdout
        self.assertIn('user.tape.description="Фотографии 1999-2002 годов"', listed)
        self.assertIn('user.tape.bytes="54609719"', listed)

    def test_cyrillic_names_and_twin_folders(self):
        self.assertEqual(sorted(os.listdir(self.m.path("TAPE08", "DOCS"))),
                         sorted(["ОТЧЕТЫ", "ПИСЬМА", "ПИСЬМА (2)", "README.TXT", "ДОГОВОР.DOC", "TAXES.XLS"]))
        self.assertIn("Письма", os.listdir(self.m.path("TAPE07", "DOCS")))
        self.assertTrue(os.path.isdir(self.m.path("TAPE08", "ФОТО")))
        self.assertFalse(os.path.exists(self.m.path("TAPE08", "фото")))

    def test_reading_a_file_fails_at_once_and_nothing_is_written(self):
        file = self.m.path("TAPE08", "DOCS", "README.TXT")
        cases = [
            (lambda: open(file, "rb"), errno.ENOMEDIUM),
            (lambda: open(file, "ab"), errno.EROFS),
            (lambda: os.mkdir(self.m.path("TAPE08", "NEW")), errno.EROFS),
            (lambda: os.rename(file, file + ".old"), errno.EROFS),
        ]
        for attempt, code in cases:
            with self.assertRaises(OSError) as caught:
                attempt()
            self.assertEqual(caught.exception.errno, code)
        result = run(["cat", file])
        self.assertEqual((result.returncode, result.stderr), (1, f"cat: {file}: No medium found\n"))


class TimeZoneTest(MountCase):
    """Dates are local time: in a zone with summer time the modification times still read as
    the catalogue's dates, on the days of the switch too."""

    def setUp(self):
        self.zone = os.environ.get("TZ")
        os.environ["TZ"] = "Europe/Berlin"
        time.tzset()
        super().setUp()

    def tearDown(self):
        super().tearDown()
        if self.zone is None:
            del os.environ["TZ"]
        else:
            os.environ["TZ"] = self.zone
        time.tzset()

    def test_every_entry_has_the_time_ls_gives_it(self):
        check_every_entry(self, self.mount(EXAMPLES))


class ShelfTest(MountCase):
    """Shelves made for the test: damaged catalogues, changes while mounted, names shared."""

    def test_a_damaged_catalogue_is_reported_and_the_others_mounted(self):
        shelf = self.shelf({"TAPE07.AVT": "TAPE07.AVT", "BROKEN.AVT": b"not a catalogue at all",
                            "TAPE08.TDR": "TAPE08.TDR"})
        m = self.mount(shelf)
        self.assertEqual(sorted(os.listdir(m.point)), ["TAPE07", "TAPE08"])
        self.assertTrue(m.banner.endswith(", 1 damaged\n"), m.banner)
        self.assertRegex(m.stderr(), "^tapeshelf: " + os.path.join(shelf, "BROKEN.AVT") + ": .+\n$")

    def test_tapes_of_one_name_are_numbered_as_in_the_web_view(self):
        first, second = self.shelf({"TAPE07.AVT": "TAPE07.AVT"}), self.shelf({"tape07.avt": "TAPE07.AVT"})
        m = self.mount(first, second)
        self.assertEqual(sorted(os.listdir(m.point)), ["TAPE07", "TAPE07~2"])
        self.assertEqual(getfattr(m.path("TAPE07~2"), "user.tape.catalogue"), os.path.join(second, "tape07.avt"))

    def test_a_catalogue_changed_while_mounted_shows_within_seconds(self):
        shelf = self.shelf({"REEL.AVT": "TAPE07.AVT"})
        m = self.mount(shelf)
        self.assertIn("GAMES", os.listdir(m.path("REEL")))
        cwd = os.open(m.path("REEL", "GAMES"), os.O_RDONLY | os.O_DIRECTORY)
        try:
            # Replaced by another tape (taken by its content, whatever its name says).
            self.put(shelf, "REEL.AVT", "TAPE08.TDR")
            wait_for(lambda: "ФОТО" in os.listdir(m.path("REEL")), "the new catalogue")
            self.assertNotIn("GAMES", os.listdir(m.path("REEL")))
            # A folder of the old catalogue held open is stale, not another folder.
            with self.assertRaises(OSError) as caught:
                os.listdir(cwd)
            self.assertEqual(caught.exception.errno, errno.ESTALE)
        finally:
            os.close(cwd)
        self.put(shelf, "MORE.TDR", "TAPE08.TDR")
        wait_for(lambda: "MORE" in os.listdir(m.point), "the added catalogue")
        os.remove(os.path.join(shelf, "REEL.AVT"))
        wait_for(lambda: os.listdir(m.point) == ["MORE"], "the removed catalogue to go")


class LargeFolderTest(MountCase):
    """Folders of more entries than one listing buffer holds, and names looked up in them
    without a listing first."""

    def test_listings_go_on_across_buffers_and_names_are_found_directly(self):
        shelf = os.path.join(self.folder, "generated")
        os.makedirs(shelf)
        # Two tapes (AVT and TDR) of 200 folders with 700 files each.
        entries = int(run([WRITE_SHELF, shelf, "2", "700"]).stdout)
        export = tapeshelf_json("export", shelf)
        self.assertEqual(len(export), entries)
        by_path = {(e["tape"], e["path"]): e for e in export}
        m = self.mount(shelf)
        tapes = sorted(os.listdir(m.point))
        self.assertEqual(tapes, ["SHELF00", "SHELF01"])
        # Straight to names in the large folders: lookups, no listing.
        for (tape, path), entry in list(by_path.items())[::9973]:
            with self.subTest(tape=tape, path=path):
                info = os.stat(m.path(tape, path))
                self.assertEqual(info.st_size, entry["size"] if entry["kind"] == "file" else 0)
        folder = next(p for (t, p), e in by_path.items() if t == "SHELF01" and e["kind"] == "folder" and p.count("/") == 1)
        self.assertFalse(os.path.exists(m.path("SHELF01", folder, "NO SUCH FILE")))
        self.assertEqual(len(os.listdir(m.path("SHELF01", folder))), 700)
        found = run(["find", m.point]).stdout.splitlines()
        self.assertEqual(len(found), entries + 1 + 2)
        paths = {os.path.relpath(f, m.point) for f in found}
        self.assertEqual(paths - {".", "SHELF00", "SHELF01"}, {f"{t}/{p}" for t, p in by_path})


class LifeTest(MountCase):
    """How a mount ends, and the command line that cannot mount."""

    def test_unmounted_cleanly_by_signals_and_fusermount(self):
        shelf = self.shelf({"TAPE07.AVT": "TAPE07.AVT"})
        for how in ["SIGINT", "SIGTERM", "fusermount3 -u"]:
            with self.subTest(how=how):
                m = self.mount(shelf)
                self.assertTrue(os.listdir(m.point))
                if how.startswith("SIG"):
                    m.process.send_signal(getattr(signal, how))
                else:
                    self.assertEqual(run(["fusermount3", "-u", m.point]).returncode, 0)
                self.assertEqual(m.wait(), 0)
                self.assertFalse(mounted(m.point))
                self.assertEqual(os.listdir(m.point), [])
                self.assertEqual(m.stderr(), "")

    def test_daemon_detaches_and_ends_with_fusermount(self):
        shelf = self.shelf({"TAPE07.AVT": "TAPE07.AVT"})
        point = os.path.join(self.folder, "mnt")
        os.makedirs(point)
        result = run([TAPESHELF, "mount", "--daemon", "TAPE07.AVT", point], cwd=shelf)
        try:
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertTrue(mounted(point))
            # The detached process runs elsewhere: the relative path still names the catalogue,
            # and it is looked at again there.
            self.assertEqual(getfattr(os.path.join(point, "TAPE07"), "user.tape.catalogue"),
                             os.path.join(shelf, "TAPE07.AVT"))
            self.put(shelf, "TAPE07.AVT", "TAPE08.TDR")
            wait_for(lambda: "ФОТО" in os.listdir(os.path.join(point, "TAPE07")), "the new catalogue")
        finally:
            if mounted(point):
                self.assertEqual(run(["fusermount3", "-u", point]).returncode, 0)
        wait_for(lambda: not mounted(point), "the unmount")

    def test_command_lines_that_cannot_mount(self):
        shelf = self.shelf({"TAPE07.AVT": "TAPE07.AVT"})
        full = os.path.join(self.folder, "full")
        os.makedirs(os.path.join(full, "inside"))
        a_file = os.path.join(shelf, "TAPE07.AVT")
        busy = self.mount(shelf, point=os.path.join(self.folder, "busy")).point
        empty_mounted = os.path.join(self.folder, "tmpfs")
        os.makedirs(empty_mounted)
        tmpfs = run(["mount", "-t", "tmpfs", "none", empty_mounted]).returncode == 0
        try:
            cases = [
                # arguments, the message on standard error
                ([shelf, os.path.join(self.folder, "missing")],
                 f"tapeshelf: {self.folder}/missing: no such folder\n"),
                ([shelf, a_file], f"tapeshelf: {a_file}: not a folder\n"),
                ([shelf, full], f"tapeshelf: {full}: not empty\n"),
                ([shelf, busy], f"tapeshelf: {busy}: already a mount point\n"),
                ([shelf], "tapeshelf: mount needs at least one catalogue or folder and a mount point\n"
                          "Try 'tapeshelf --help' for more information.\n"),
                (["--daemon=yes", shelf, full], "tapeshelf: option --daemon takes no value\n"
                                                "Try 'tapeshelf --help' for more information.\n"),
            ]
            if tmpfs:
                cases.append(([shelf, empty_mounted], f"tapeshelf: {empty_mounted}: already a mount point\n"))
            # A mount whose program was killed stays in the table and answers nothing.
            dead = self.mount(shelf, point=os.path.join(self.folder, "dead"))
            dead.process.kill()
            dead.wait()
            cases.append(([shelf, dead.point], f"tapeshelf: {dead.point}: a file system mounted there no longer "
                                               "answers (unmount it with fusermount3 -u)\n"))
            for args, message in cases:
                with self.subTest(args=args):
                    result = run([TAPESHELF, "mount", *args])
                    self.assertEqual((result.returncode, result.stdout, result.stderr), (2, "", message))
        finally:
            if tmpfs:
                run(["umount", empty_mounted])
        self.assertEqual(sorted(os.listdir(busy)), ["TAPE07"])

    def test_a_machine_without_fuse(self):
        # /dev hidden behind an empty file system in a mount namespace of its own.
        point = os.path.join(self.folder, "mnt")
        os.makedirs(point)
        result = run(["unshare", "-m", "sh", "-c", 'mount -t tmpfs none /dev && exec "$0" mount "$1" "$2"',
                      TAPESHELF, EXAMPLES, point])
        if result.returncode != 2 and "unshare" in result.stderr:
            self.skipTest(f"no mount namespace here: {result.stderr.strip()}")
        self.assertEqual((result.returncode, result.stderr),
                         (2, "tapeshelf: FUSE is not available on this machine (/dev/fuse: No such file or directory)\n"))


def main():
    global TAPESHELF, EXAMPLES, WRITE_SHELF
    TAPESHELF, EXAMPLES, WRITE_SHELF = (os.path.abspath(a) for a in sys.argv[1:4])
    why = fuse_unusable()
    if why:
        print(f"tapeshelf mount cannot be tested here: {why}")
        return 1 if os.environ.get("TAPE_REQUIRE_FUSE") else SKIP
    program = unittest.main(argv=[sys.argv[0], "-v"], exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
