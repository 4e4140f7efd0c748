#!/usr/bin/env python3
"""The cross-built programs end to end under wine, as a sysop runs them in a console window.

Each case lays out a BBS tree with upper-case names, starts torvane.exe or kelpward.exe in a tmux
pane (wine's console shows its screen buffer on the pane's terminal, and turns the keys sent to
the pane into console input records), answers the questions, and then checks the exit code, the
screen left behind and every byte of the files.

Usage: wine_e2e.py --build DIR --prefix WINEPREFIX --case NAME
"""
import argparse
import datetime
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
WINE_RUN = os.path.join(HERE, "..", "..", "tools", "wine-run.sh")
SYSTEM_RECORD, HISTORY_RECORD, LASTON_RECORD = 9471, 45, 92
SYSTEM_COUNTER, DAY_COUNTER = 5902, 21


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


class Pane:
    """One program in a tmux pane of 100 x 30, on its own tmux server."""

    def __init__(self, args, cwd, program, *argv):
        # The tmux server's socket and the exit status lie in a directory of the pane's own,
        # apart from the files under test, and go with the pane.
        self.own = tempfile.mkdtemp(prefix="rg-pane-")
        self.socket = os.path.join(self.own, "tmux")
        self.status = os.path.join(self.own, "status")
        # wine shows the console in the terminal's character set: UTF-8 here.
        env = "LANG=C.UTF-8 LC_ALL=C.UTF-8"
        run = " ".join(shlex.quote(a) for a in [WINE_RUN, args.prefix, os.path.join(args.build, program), *argv])
        command = "cd %s && env %s %s; echo $? > %s; sleep 600" % (
            shlex.quote(cwd), env, run, shlex.quote(self.status))
        self.tmux("new-session", "-d", "-x", "100", "-y", "30", "-s", "e2e", command)

    def tmux(self, *words):
        return subprocess.run(["tmux", "-u", "-S", self.socket, *words], check=True,
                              stdout=subprocess.PIPE, env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"),
                              ).stdout.decode("utf-8", "replace")

    def screen(self, colours=False):
        return self.tmux("capture-pane", "-p", *(["-e"] if colours else []), "-t", "e2e").split("\n")

    def wait_for(self, text, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if any(text in row for row in self.screen()):
                return
            time.sleep(0.1)
        raise Failure("never on the screen: %r\n%s" % (text, "\n".join(self.screen())))

    def wait_for_raw_keys(self, seconds=30):
        """Waits until wine's console has the pane's terminal in raw mode, which it may do only
        after the program's first screen: a key typed before would be echoed by the terminal."""
        tty = self.tmux("display-message", "-p", "-t", "e2e", "#{pane_tty}").strip()
        deadline = time.time() + seconds
        while time.time() < deadline:
            modes = subprocess.run(["stty", "-a", "-F", tty], stdout=subprocess.PIPE).stdout.decode()
            if "-echo " in modes and "-icanon" in modes:
                return
            time.sleep(0.02)
        raise Failure("the terminal never went raw: " + modes)

    def keys(self, text):
        self.wait_for_raw_keys()
        self.tmux("send-keys", "-t", "e2e", "-l", text)

    def break_key(self):
        self.wait_for_raw_keys()
        self.tmux("send-keys", "-t", "e2e", "C-c")

    def exit_code(self, seconds=30):
        deadline = time.time() + seconds
        while time.time() < deadline:
            if os.path.exists(self.status):
                with open(self.status) as f:
                    text = f.read()
                if text.endswith("\n"):
                    return int(text)
            time.sleep(0.1)
        raise Failure("the program did not end\n" + "\n".join(self.screen()))

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], stderr=subprocess.DEVNULL)
        shutil.rmtree(self.own, ignore_errors=True)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def pstring(text, capacity):
    text = text[:capacity]
    return bytes([len(text)]) + text + bytes(capacity - len(text))


def le16(v):
    return bytes([v & 0xFF, (v >> 8) & 0xFF])


def time_stamp(t):
    hour = 12 if t.hour == 0 else t.hour if t.hour <= 12 else t.hour - 12
    return b"%02d:%02d%s" % (hour, t.minute, b"a" if t.hour < 12 else b"p")


def last_caller(name, location, t, flag):
    record = (bytes(4) + pstring(name, 36) + le16(1) + pstring(location, 30) + pstring(b"LoCaL", 5)
              + pstring(time_stamp(t), 8) + le16((t.isoweekday()) % 7) + bytes([flag]))
    assert len(record) == LASTON_RECORD
    return record


def records_in_window(start, end, compose):
    """The records a run between start and end may compose: one per minute of the window."""
    t = start.replace(second=0, microsecond=0)
    out = []
    while t <= end:
        out.append(compose(t))
        t += datetime.timedelta(minutes=1)
    return out


class Bbs:
    """A BBS as DOS left it: MAIN/RENEGADE.DAT and MAIN/TORVANE.CFG, DATA/HISTORY.DAT and
    DATA/LASTON.DAT, every byte of the records drawn at random."""

    def __init__(self, main, data, data_path, seed):
        rnd = random.Random(seed)
        self.main, self.data = main, data
        path = data_path.encode()
        renegade = bytearray(rnd.randbytes(SYSTEM_RECORD))
        renegade[0] = len(path)
        renegade[1:1 + len(path)] = path
        self.renegade = bytes(renegade)
        self.history = rnd.randbytes(HISTORY_RECORD * 5)
        self.laston = rnd.randbytes(LASTON_RECORD * 3)
        self.name, self.location = b"The Sysop", b"The |09Console"
        write(os.path.join(main, "RENEGADE.DAT"), self.renegade)
        write(os.path.join(main, "TORVANE.CFG"), self.name + b"\r\n" + self.location + b"\r\n")
        write(os.path.join(data, "HISTORY.DAT"), self.history)
        write(os.path.join(data, "LASTON.DAT"), self.laston)

    def files(self):
        return {p: read(p) for p in self.paths()}

    def paths(self):
        return [os.path.join(d, n) for d in (self.main, self.data) for n in sorted(os.listdir(d))]


def tree_state(root):
    state = {}
    for d, _, names in os.walk(root):
        for n in names:
            p = os.path.join(d, n)
            state[p] = (read(p), os.stat(p).st_mtime_ns)
    return state


def check_yes_yes(args, bbs, cwd):
    pane = Pane(args, cwd, "torvane.exe")
    try:
        pane.wait_for("Do you wish to logon localy?")
        start = datetime.datetime.now()
        pane.keys("y")
        pane.wait_for("Do you wish to update files?")
        pane.keys("Y")
        code = pane.exit_code()
        end = datetime.datetime.now()
        screen = pane.screen()
        colours = "\n".join(pane.screen(colours=True))
    finally:
        pane.close()
    check(code == 0, "exit code %d, not 0" % code)
    check(screen[4].startswith("Do you wish to logon localy? (y/n) : Yes"), "row 5: %r" % screen[4])
    check(screen[5].startswith("Do you wish to update files? (y/n) : Yes"), "row 6: %r" % screen[5])
    check("\x1b[96mT" in colours, "the banner's first letter is not light cyan")
    # Every byte: the system counter is 1, the last day's counter one more, a new caller on top.
    renegade = bytearray(bbs.renegade)
    renegade[SYSTEM_COUNTER:SYSTEM_COUNTER + 4] = (1).to_bytes(4, "little")
    check(read(os.path.join(bbs.main, "RENEGADE.DAT")) == bytes(renegade), "renegade.dat")
    history = bytearray(bbs.history)
    at = len(history) - HISTORY_RECORD + DAY_COUNTER
    history[at:at + 2] = le16(int.from_bytes(history[at:at + 2], "little") + 1)
    check(read(os.path.join(bbs.data, "HISTORY.DAT")) == bytes(history), "history.dat")
    laston = read(os.path.join(bbs.data, "LASTON.DAT"))
    check(laston[LASTON_RECORD:] == bbs.laston, "laston.dat: the earlier callers moved one down")
    allowed = records_in_window(start, end, lambda t: last_caller(bbs.name, bbs.location, t, 0))
    check(laston[:LASTON_RECORD] in allowed, "laston.dat: the new record %r" % laston[:LASTON_RECORD])
    check(sorted(os.listdir(bbs.data)) == ["HISTORY.DAT", "LASTON.DAT"], "no other file in DATA")


def case_torvane_yes_yes_at_its_drive_path(args):
    # C:\<folder>\DATA\ stands for itself: the main directory lies elsewhere, where no search
    # from it could find that directory.
    folder = "RG-E2E-%d" % os.getpid()
    drive_tree = os.path.join(args.prefix, "drive_c", folder)
    try:
        bbs = Bbs(os.path.join(args.scratch, "MAIN"), os.path.join(drive_tree, "DATA"),
                  "C:\\%s\\DATA\\" % folder, 1)
        check_yes_yes(args, bbs, bbs.main)
    finally:
        shutil.rmtree(drive_tree, ignore_errors=True)


def case_torvane_yes_yes_found_by_the_search(args):
    # C:\RG\DATA\ is not on wine's drive C: it is RG/DATA at or above the current directory.
    check(not os.path.exists(os.path.join(args.prefix, "drive_c", "RG")), "drive C: holds RG")
    main = os.path.join(args.scratch, "RG")
    bbs = Bbs(main, os.path.join(main, "DATA"), "C:\\RG\\DATA\\", 2)
    check_yes_yes(args, bbs, main)


def case_torvane_first_no(args):
    main = os.path.join(args.scratch, "RG")
    bbs = Bbs(main, os.path.join(main, "DATA"), "C:\\RG\\DATA\\", 3)
    before = tree_state(args.scratch)
    pane = Pane(args, main, "torvane.exe")
    try:
        pane.wait_for("Do you wish to logon localy?")
        pane.keys("x")  # ignored, and so is the break key: Torvane turns the break check off
        pane.break_key()
        pane.keys("n")
        code = pane.exit_code()
        screen = pane.screen()
    finally:
        pane.close()
    check(code == 0, "exit code %d, not 0" % code)
    check(screen[4].startswith("Do you wish to logon localy? (y/n) : No"), "row 5: %r" % screen[4])
    check(not any("^C" in row for row in screen), "a ^C on the screen")
    check(tree_state(args.scratch) == before, "the first N changed files")


def case_torvane_failed_run_reports_and_leaves_the_panel(args):
    main = os.path.join(args.scratch, "RG")
    bbs = Bbs(main, os.path.join(main, "DATA"), "C:\\RG\\DATA\\", 4)
    os.remove(os.path.join(bbs.data, "HISTORY.DAT"))
    earlier = b"An earlier report\r\n"
    write(os.path.join(main, "ERROR.LOG"), earlier)
    pane = Pane(args, main, "torvane.exe")
    try:
        pane.wait_for("Do you wish to logon localy?")
        pane.keys("y")
        code = pane.exit_code()
        screen = "\n".join(pane.screen())
    finally:
        pane.close()
    check(code == 2, "exit code %d, not 2 (file not found)" % code)
    check("File not found" in screen, "the error panel is not on the screen:\n" + screen)
    log = read(os.path.join(main, "ERROR.LOG"))
    check(log.startswith(earlier) and len(log) > len(earlier), "ERROR.LOG was not appended to")
    check(b"Exitcode = 2\r\n" in log, "the report lacks its exit code")
    check(b"Do you wish to logon localy?" in log, "the report lacks the screen")
    check(read(os.path.join(bbs.data, "LASTON.DAT")) == bbs.laston, "laston.dat changed")
    check(read(os.path.join(main, "RENEGADE.DAT")) == bbs.renegade, "renegade.dat changed")


def case_kelpward_replaces_laston(args):
    here = os.path.join(args.scratch, "DATA")
    write(os.path.join(here, "LASTON.DAT"), b"x" * (LASTON_RECORD * 40))
    start = datetime.datetime.now()
    pane = Pane(args, here, "kelpward.exe")
    try:
        code = pane.exit_code()
        end = datetime.datetime.now()
        screen = "\n".join(pane.screen())
    finally:
        pane.close()
    check(code == 0, "exit code %d, not 0" % code)
    check("Laston.dat created" in screen, "the closing message is not on the screen:\n" + screen)
    check(os.listdir(here) == ["LASTON.DAT"], "the files beside it: %r" % os.listdir(here))
    name, location = b"|01(|09Renegade BBS|01)", b"|01(|09Kelpward v0.05\xe1|01)"
    allowed = records_in_window(start, end, lambda t: last_caller(name, location, t, 1))
    check(read(os.path.join(here, "LASTON.DAT")) in allowed, "laston.dat is not the one new record")


def case_kelpward_ends_at_ctrl_c(args):
    # Ctrl-C is the key 3, and Kelpward keeps the break check on: "^C", then 255. The key is sent
    # as soon as the banner shows, during the pauses that follow it; a run that was quicker than
    # the key is tried again.
    for attempt in range(3):
        here = os.path.join(args.scratch, "DATA%d" % attempt)
        os.makedirs(here)
        pane = Pane(args, here, "kelpward.exe")
        try:
            pane.wait_for("Laston.dat Creater", seconds=30)
            pane.break_key()
            code = pane.exit_code()
            screen = "\n".join(pane.screen())
        finally:
            pane.close()
        if code == 0 and "Laston.dat created" in screen:
            continue
        check(code == 255, "exit code %d, not 255\n%s" % (code, screen))
        check("^C" in screen, "no ^C on the screen:\n" + screen)
        return
    raise Failure("every run ended before the key came")


class Holder:
    """bbs_holder.exe: the BBS holding a file open (and, with lock, another run holding its lock)."""

    def __init__(self, args, directory, name, how, hold_ms):
        self.process = subprocess.Popen(
            [WINE_RUN, args.prefix, os.path.join(args.build, "bbs_holder.exe"), name, how, str(hold_ms)],
            cwd=directory, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        said = self.process.stdout.readline().decode().strip()
        check(said == "holding", "bbs_holder: " + said)

    def close(self):
        check(self.process.wait(timeout=60) == 0, "bbs_holder failed")


def case_torvane_shares_with_the_bbs_and_waits_for_the_lock(args):
    # The BBS has HISTORY.DAT open; another run holds the lock of LASTON.DAT for 2.5 s. Torvane
    # opens both beside them, waits for the lock after the first Y, then does all its work.
    main = os.path.join(args.scratch, "RG")
    bbs = Bbs(main, os.path.join(main, "DATA"), "C:\\RG\\DATA\\", 6)
    bbs_open = Holder(args, bbs.data, "HISTORY.DAT", "open", 20000)
    other_run = Holder(args, bbs.data, "LASTON.DAT", "lock", 2500)
    pane = Pane(args, main, "torvane.exe")
    try:
        pane.wait_for("Do you wish to logon localy?")
        asked = time.time()
        pane.keys("y")
        pane.wait_for("Do you wish to update files?")
        waited = time.time() - asked
        other_run.close()
        pane.keys("y")
        code = pane.exit_code()
    finally:
        pane.close()
        bbs_open.process.kill()
    check(code == 0, "exit code %d, not 0" % code)
    check(waited >= 1.0, "the first answer did not wait for the lock (%.2f s)" % waited)
    check(read(os.path.join(bbs.data, "LASTON.DAT"))[LASTON_RECORD:] == bbs.laston, "laston.dat not shifted")
    check(len(read(os.path.join(bbs.data, "LASTON.DAT"))) == len(bbs.laston) + LASTON_RECORD, "laston.dat")
    history = read(os.path.join(bbs.data, "HISTORY.DAT"))
    at = len(history) - HISTORY_RECORD + DAY_COUNTER
    check(history[at:at + 2] == le16(int.from_bytes(bbs.history[at:at + 2], "little") + 1), "day counter")


def case_kelpward_gives_up_at_the_lock_bound(args):
    # Another run holds the lock of LASTON.DAT for longer than the bound: after 5 s Kelpward ends
    # with access denied, the file untouched.
    here = os.path.join(args.scratch, "DATA")
    old = b"o" * (LASTON_RECORD * 2)
    write(os.path.join(here, "LASTON.DAT"), old)
    other_run = Holder(args, here, "LASTON.DAT", "lock", 7000)
    started = time.time()
    pane = Pane(args, here, "kelpward.exe")
    try:
        code = pane.exit_code(seconds=60)
        took = time.time() - started
        screen = "\n".join(pane.screen())
    finally:
        pane.close()
        other_run.close()
    check(code == 5, "exit code %d, not 5" % code)
    check(4.5 <= took < 7.0, "gave up after %.1f s, not the 5 s bound" % took)
    check("Runtime error 005 at " in screen, "no standard message on the screen:\n" + screen)
    check(read(os.path.join(here, "LASTON.DAT")) == old, "laston.dat changed")


def case_kelpward_standard_message_ends_in_one_cr_lf(args):
    # Standard output is binary: the message's own CR LF comes out as it is, not as CR CR LF. A
    # read-only LASTON.DAT (no write bit: the read-only attribute under wine) is access denied.
    # No console here: the screen goes nowhere, standard output to the pipe.
    here = os.path.join(args.scratch, "DATA")
    write(os.path.join(here, "LASTON.DAT"), b"o" * LASTON_RECORD)
    os.chmod(os.path.join(here, "LASTON.DAT"), 0o444)
    run = subprocess.run([WINE_RUN, args.prefix, os.path.join(args.build, "kelpward.exe")], cwd=here,
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, timeout=60)
    check(run.returncode == 5, "exit code %d, not 5" % run.returncode)
    check(re.fullmatch(rb"Runtime error 005 at [0-9A-F]{4}:[0-9A-F]{4}\.\r\n", run.stdout) is not None,
          "standard output: %r" % run.stdout)


def case_help_touches_nothing(args):
    main = os.path.join(args.scratch, "RG")
    Bbs(main, os.path.join(main, "DATA"), "C:\\RG\\DATA\\", 5)
    for program in ("torvane.exe", "kelpward.exe"):
        before = tree_state(args.scratch)
        pane = Pane(args, main, program, "--help")
        try:
            code = pane.exit_code()
            screen = "\n".join(pane.screen())
        finally:
            pane.close()
        check(code == 0, "%s --help: exit code %d" % (program, code))
        check("Usage: %s" % program[:-4] in screen, "%s --help shows no usage:\n%s" % (program, screen))
        check(tree_state(args.scratch) == before, "%s --help changed files" % program)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--case", required=True)
    args = parser.parse_args()
    case = globals().get("case_" + args.case)
    if case is None:
        sys.exit("no such case: " + args.case)
    args.scratch = tempfile.mkdtemp(prefix="rg-wine-")
    try:
        case(args)
    except Failure as f:
        print("FAILED %s: %s" % (args.case, f))
        return 1
    finally:
        shutil.rmtree(args.scratch, ignore_errors=True)
    print("passed " + args.case)
    return 0


if __name__ == "__main__":
    sys.exit(main())
