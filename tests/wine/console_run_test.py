#!/usr/bin/env python3
"""Runs the Windows console program under Wine, as the scheduler starts it, and checks
what it leaves: its log, its console transcript and its exit code.

The program is copied into a fresh program folder on the Wine prefix's drive C: and
started from another fresh folder there, so that its log lands in that folder. Where a
case names a Linux program too, the same case is run with it (from a fresh program
folder of root's) and the two logs must be the same line for line, time stamps masked.

Usage: console_run_test.py CASE WINDOWS_PROGRAM LINUX_PROGRAM WINE WINEPREFIX
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# What the run logs when it refuses to rely on its own program or folder.
REFUSAL = re.compile(rb"^### Abnormal Termination\. Unsafe permissions: ")

PROGRAM = "ORV_RoveRurare_Console"
SETTINGS = "ORV_ConsoleBackup.ini"
LOG = "ORV_Backup.log"
CLOSING = "This window closes automatically." + ">" * 30
# A run lasts its 14-second countdown; Wine's start adds a few seconds.
RUN_SECONDS = 120

# Time stamps, masked before logs are compared: the header's date and time, the stamp of
# a line and the bare stamp.
MASKS = [
    (re.compile(rb"^ORV Backup log for [A-Z][a-z][a-z] \d{1,2}, \d{4} \d{1,2}:\d\d:\d\d [AP]M\."),
     b"ORV Backup log for <date>."),
    (re.compile(rb"^\[\d{1,2}:\d\d:\d\d\.\d\d\d [ap]m\]: "), b"[<stamp>]: "),
    (re.compile(rb"^\d{1,2}:\d\d:\d\d\.\d\d\d [ap]m: "), b"<stamp>: "),
]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def masked_lines(log):
    """The log's lines, each with its CR LF, time stamps masked."""
    lines = log.split(b"\r\n")
    check(lines[-1] == b"", "the log ends with CR LF")
    out = []
    for line in lines[:-1]:
        check(b"\n" not in line, "no bare LF in a log line: %r" % line)
        for pattern, mask in MASKS:
            line = pattern.sub(mask, line)
        out.append(line)
    return out


def settings_text(destination, lines):
    return "[Console Backup]\r\n" + "".join(
        line.replace("{destination}", destination) + "\r\n" for line in lines)


# Each case: the settings file's lines (None: no file), the log lines that must be there
# (after their stamps), and whether the Linux program's log must be the same.
CASES = {
    "no_settings": (None, [b"<stamp>: ### ORV_ConsoleBackup.ini not found. Run ORV3 "
                           b"Scheduled Backup Setup to create it."], True),
    # The failure notice is tried through a client library that neither system has, so
    # that both logs say the same of it.
    "no_backup_drive": (["Host=127.0.0.1", "Data Path=ORVAPP", "Backup Manager=ADMIN",
                         "ClientLibrary=orv-missing-client.dll"],
                        [b"<stamp>: ### Config file incomplete. Run ORV3 Scheduled Backup "
                         b"Setup to fix."], True),
    "no_host": (["Backup Drive={destination}", "Data Path=ORVAPP", "Backup Manager=ADMIN"],
                [b"<stamp>: ### Connection info missing or incomplete. Run ORV3 Scheduled "
                 b"Backup Setup to fix.",
                 b"### Abnormal Termination. Missing database connection info."], True),
    # Without "ClientLibrary" the first default name is tried, and named when none loads.
    "default_client_missing": (
        ["Backup Drive={destination}", "Host=127.0.0.1", "Port=1", "Data Path=ORVAPP",
         "Backup Manager=ADMIN"],
        [b"[<stamp>]: ### Could not connect to database: Exception: Cannot load client DLL: "
         b"gds32.dll",
         b"### Abnormal Termination. Database connection failed."], False),
    "named_client_missing": (
        ["Backup Drive={destination}", "Host=127.0.0.1", "Port=1", "Data Path=ORVAPP",
         "ClientLibrary=orv-missing-client.dll", "Backup Manager=ADMIN"],
        [b"[<stamp>]: ### Could not connect to database: Exception: Cannot load client DLL: "
         b"orv-missing-client.dll",
         b"### Abnormal Termination. Database connection failed."], False),
}


def run(command, cwd, env, output):
    with open(output, "wb") as out:
        return subprocess.run(["timeout", str(RUN_SECONDS)] + command, cwd=cwd, env=env,
                              stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.DEVNULL).returncode


def windows_path(prefix, path):
    """The Windows name of a path below the prefix's drive_c."""
    relative = os.path.relpath(path, os.path.join(prefix, "drive_c"))
    return "C:\\" + relative.replace("/", "\\")


def start_windows_run(program, wine, prefix, settings_lines):
    base = tempfile.mkdtemp(prefix="orv-wine-", dir=os.path.join(prefix, "drive_c"))
    folders = {name: os.path.join(base, name) for name in ("program", "current", "destination")}
    for folder in folders.values():
        os.mkdir(folder)
    shutil.copy(program, folders["program"])
    if settings_lines is not None:
        with open(os.path.join(folders["program"], SETTINGS), "w", newline="") as f:
            f.write(settings_text(windows_path(prefix, folders["destination"]), settings_lines))
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    exe = windows_path(prefix, os.path.join(folders["program"], PROGRAM + ".exe"))
    output = os.path.join(base, "console.txt")
    with open(output, "wb") as out:
        proc = subprocess.Popen(["timeout", str(RUN_SECONDS), wine, exe], cwd=folders["current"],
                                env=env, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.DEVNULL)
    return proc, base, folders, output


def linux_run(program, settings_lines):
    """Runs the Linux program from a program folder of root's alone, which it requires."""
    root = "/var/lib/orv3-tests" if os.geteuid() == 0 else None
    if root:
        os.makedirs(root, mode=0o755, exist_ok=True)
    base = tempfile.mkdtemp(prefix="orv-wine-linux-", dir=root)
    os.chmod(base, 0o755)
    folders = {name: os.path.join(base, name) for name in ("program", "current", "destination")}
    for folder in folders.values():
        os.mkdir(folder, 0o755)
    shutil.copy(program, folders["program"])
    if settings_lines is not None:
        with open(os.path.join(folders["program"], SETTINGS), "w", newline="") as f:
            f.write(settings_text(folders["destination"], settings_lines))
        os.chmod(os.path.join(folders["program"], SETTINGS), 0o644)
    code = run([os.path.join(folders["program"], PROGRAM)], folders["current"],
               dict(os.environ), os.path.join(base, "console.txt"))
    with open(os.path.join(folders["current"], LOG), "rb") as f:
        log = f.read()
    shutil.rmtree(base)
    return code, log


def main():
    case, windows_program, linux_program, wine, prefix = sys.argv[1:6]
    settings_lines, expected_lines, same_as_linux = CASES[case]

    proc, base, folders, output = start_windows_run(windows_program, wine, prefix,
                                                    settings_lines)
    linux = linux_run(linux_program, settings_lines) if same_as_linux else None
    code = proc.wait()

    check(code == 0, "the Windows program exits with 0, not %d" % code)
    with open(output, "rb") as f:
        console = f.read().decode("latin-1")
    check(console.endswith(CLOSING), "the console ends with the countdown: %r" % console[-200:])
    log_path = os.path.join(folders["current"], LOG)
    check(os.path.exists(log_path), "the log is in the current directory")
    check(not os.path.exists(os.path.join(folders["program"], LOG)),
          "no log beside the program")
    windows_log = b""
    if os.path.exists(log_path):
        with open(log_path, "rb") as f:
            windows_log = f.read()
    lines = masked_lines(windows_log)
    if linux is not None:
        linux_code, linux_log = linux
        check(linux_code == 0, "the Linux program exits with 0, not %d" % linux_code)
        linux_lines = masked_lines(linux_log)
        check(not any(REFUSAL.match(line) for line in linux_lines),
              "the Linux program trusts its folder: %r" % linux_lines)
    check(not any(REFUSAL.match(line) for line in lines),
          "the Windows program trusts its folder, which root alone may change")
    for line in expected_lines:
        check(line in lines, "the log holds %r" % line)
    if linux is not None:
        check(lines == linux_lines,
              "the logs are the same:\n  Windows %r\n  Linux   %r" % (lines, linux_lines))

    if failures:
        print("Windows log:\n" + windows_log.decode("latin-1"))
        print("Console:\n" + console)
        for failure in failures:
            print("FAILED: " + failure)
        return 1
    shutil.rmtree(base)
    print("%s: %d log lines checked" % (case, len(lines)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
