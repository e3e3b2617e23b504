#!/usr/bin/env python3
"""Runs the Windows restore program under Wine and checks what it prints: --help and
--version, a refused command line, and "list" (with and without --verify) of a
destination folder on the prefix's drive C: that holds archives under dated, numbered and
fixed names beside foreign files, one of them damaged.

The program is copied into a fresh program folder on drive C: beside a settings file that
names the destination, and started from another fresh folder there.

Usage: restore_program_test.py WINDOWS_PROGRAM WINE WINEPREFIX
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

PROGRAM = "orv3-restore.exe"
SETTINGS = "ORV_ConsoleBackup.ini"
RUN_SECONDS = 120

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def windows_path(prefix, path):
    """The Windows name of a path below the prefix's drive_c."""
    relative = os.path.relpath(path, os.path.join(prefix, "drive_c"))
    return "C:\\" + relative.replace("/", "\\")


def write_archive(path, when):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in (("ORVBackup.fbk", bytes(range(256)) * 400),
                           ("srv/DOCMAN/a.txt", b"a document")):
            info = zipfile.ZipInfo(name, when)
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)


def main():
    program, wine, prefix = sys.argv[1:4]
    base = tempfile.mkdtemp(prefix="orv-wine-restore-", dir=os.path.join(prefix, "drive_c"))
    folders = {name: os.path.join(base, name) for name in ("program", "current", "destination")}
    for folder in folders.values():
        os.mkdir(folder)
    shutil.copy(program, folders["program"])
    with open(os.path.join(folders["program"], SETTINGS), "w", newline="") as f:
        f.write("[Console Backup]\r\nBackup Drive=%s\r\nHost=127.0.0.1\r\nData Path=ORVAPP\r\n"
                % windows_path(prefix, folders["destination"]))
    destination = folders["destination"]
    archives = {"ORV3BAK_20261201_0200.ZIP": (2026, 12, 1, 2, 0, 0),
                "ORV3BAK2.ZIP": (2026, 12, 5, 2, 0, 0),
                "ORV3BAK.ZIP": (2026, 11, 30, 2, 0, 0),
                "ORV3BAK_TEMP.ZIP": (2026, 12, 6, 2, 0, 0),
                "ORV3BAK02.ZIP": (2026, 12, 6, 2, 0, 0)}
    for name, when in archives.items():
        write_archive(os.path.join(destination, name), when)
    with open(os.path.join(destination, "notes.txt"), "w") as f:
        f.write("not an archive")
    size = os.path.getsize(os.path.join(destination, "ORV3BAK2.ZIP"))
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    exe = windows_path(prefix, os.path.join(folders["program"], PROGRAM))

    def run(*arguments):
        done = subprocess.run(["timeout", str(RUN_SECONDS), wine, exe] + list(arguments),
                              cwd=folders["current"], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True)
        return (done.returncode, done.stdout.decode("utf-8").replace("\r\n", "\n"),
                done.stderr.decode("utf-8").replace("\r\n", "\n"))

    def line(name, when, tail=""):
        return "%-25s  %s  %s bytes  not encrypted%s\n" % (name, when, format(size, ","), tail)

    code, output, error = run("--version")
    check(code == 0 and output.startswith("orv3-restore ") and error == "",
          "--version: %d %r %r" % (code, output, error))
    code, output, error = run("--help")
    check(code == 0 and output.startswith("Usage: orv3-restore list [--verify] | restore ")
          and "--documents FOLDER" in output and error == "",
          "--help: %d %r %r" % (code, output, error))
    code, output, error = run("restore", "ORV3BAK2.ZIP")
    check(code == 2 and output == "" and error.startswith(
        "orv3-restore: restore takes an archive and a new database\nusage: orv3-restore "),
          "a refused command line: %d %r %r" % (code, output, error))
    listed = (line("ORV3BAK2.ZIP", "2026-12-05 02:00") +
              line("ORV3BAK_20261201_0200.ZIP", "2026-12-01 02:00") +
              line("ORV3BAK.ZIP", "2026-11-30 02:00"))
    code, output, error = run("list")
    check(code == 0 and output == listed and error == "",
          "list: %d\n%s%s" % (code, output, error))
    code, output, error = run("list", "--verify")
    check(code == 0 and output == listed.replace("not encrypted\n", "not encrypted  verified\n")
          and error == "", "list --verify: %d\n%s%s" % (code, output, error))

    # A byte of the oldest archive's backup entry flipped: listed, and not verified.
    path = os.path.join(destination, "ORV3BAK.ZIP")
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data[30 + len("ORVBackup.fbk") + 500] ^= 0x10
    with open(path, "wb") as f:
        f.write(data)
    code, output, error = run("list", "--verify")
    check(code == 1 and line("ORV3BAK.ZIP", "2026-11-30 02:00",
                             "  NOT verified: ORVBackup.fbk: ")[:-1] in output
          and error == "error: 1 archive(s) did not pass verification: ORV3BAK.ZIP; nothing "
                       "was changed\n", "list --verify, damaged: %d\n%s%s" % (code, output, error))
    check(os.listdir(folders["current"]) == [], "nothing in the current folder")

    if failures:
        for failure in failures:
            print("FAILED: " + failure)
        return 1
    shutil.rmtree(base)
    print("restore program under Wine: --help, --version, a refused command line, list")
    return 0


if __name__ == "__main__":
    sys.exit(main())
