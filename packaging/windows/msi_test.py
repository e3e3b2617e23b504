#!/usr/bin/env python3
"""Builds the Windows installer with tools/package-windows.sh and checks it: its tables
and files as msitools read them, then installing it with Wine's msiexec, running the
installed console program without settings and the restore program for its version, and
uninstalling it, which must remove the programs and keep the settings file beside them.

The install and uninstall run in a copy of the build's Wine prefix, made beside it and
removed after, so that the tests sharing the prefix never see the installed programs.

Usage: msi_test.py SOURCE_DIR BUILD_DIR WINE WINEPREFIX
"""
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile

SETTINGS = "ORV_ConsoleBackup.ini"
LOG = "ORV_Backup.log"
CONSOLE = "ORV_RoveRurare_Console.exe"
SETUP = "ORV_RezoravOvudedUzide.exe"
RESTORE = "orv3-restore.exe"
SHORTCUT = "ORV3 Scheduled Backup Setup"
CLOSING = "This window closes automatically." + ">" * 30
NOT_FOUND = (b"### ORV_ConsoleBackup.ini not found. Run ORV3 Scheduled Backup Setup to "
             b"create it.")

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def output(command, seconds=120, **kwargs):
    return subprocess.run(["timeout", str(seconds)] + command, check=True,
                          stdout=subprocess.PIPE, **kwargs).stdout.decode("utf-8", "replace")


def table_rows(msi, table):
    """The rows of an installer table as lists of columns (its three header lines left off)."""
    lines = output(["msiinfo", "export", msi, table]).split("\r\n")
    return [line.split("\t") for line in lines[3:] if line]


def check_tables(msi, with_setup):
    tables = output(["msiinfo", "tables", msi]).split()
    for table in ("File", "Component", "Directory", "Shortcut"):
        check(table in tables, "the installer has the table %s" % table)
    files = sorted(row[2] for row in table_rows(msi, "File"))
    expected = sorted([CONSOLE, RESTORE] + ([SETUP] if with_setup else []))
    check(files == expected, "the installer's files are %r, not %r" % (expected, files))
    directories = {row[0]: row for row in table_rows(msi, "Directory")}
    check(directories.get("INSTALLDIR", [None, None, None])[1:] == ["ProgramFiles64Folder", "ORV3"],
          "the programs go into the 64-bit Program Files folder's ORV3: %r" % directories)
    shortcuts = table_rows(msi, "Shortcut")
    if with_setup:
        check(len(shortcuts) == 1 and shortcuts[0][1] == "ProgramMenuFolder"
              and shortcuts[0][2] == SHORTCUT
              and shortcuts[0][4] == "[INSTALLDIR]" + SETUP,
              "one Start menu shortcut to the setup program: %r" % shortcuts)
    else:
        check(shortcuts == [], "no shortcut without the setup program: %r" % shortcuts)
    summary = output(["msiinfo", "suminfo", msi])
    check(re.search(r"Template: x64;1033", summary) is not None,
          "the installer is for x64: %r" % summary)
    extracted = sorted(output(["msiextract", "-l", msi]).split("\n")[:-1])
    check(extracted == sorted("ORV3/" + name for name in expected),
          "msiextract lists the programs alone: %r" % extracted)


def windows_path(prefix, path):
    relative = os.path.relpath(path, os.path.join(prefix, "drive_c"))
    return "C:\\" + relative.replace("/", "\\")


def check_install(msi, wine, prefix, with_setup):
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=")
    # The installer file is given by its name on Wine's Z: drive, the Linux root.
    msi_name = "Z:" + os.path.abspath(msi).replace("/", "\\")
    code = subprocess.run(["timeout", "300", wine, "msiexec", "/i", msi_name, "/qn"], env=env,
                          stdin=subprocess.DEVNULL).returncode
    check(code == 0, "msiexec /i ends with 0, not %d" % code)
    folder = os.path.join(prefix, "drive_c", "Program Files", "ORV3")
    check(os.path.isfile(os.path.join(folder, CONSOLE)), "the console program is installed")
    restore = subprocess.run(["timeout", "120", wine, windows_path(prefix, os.path.join(folder,
                                                                                        RESTORE)),
                              "--version"], env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    check(restore.returncode == 0 and restore.stdout.startswith(b"orv3-restore "),
          "the installed restore program answers --version: %r" % restore.stdout)
    check(os.path.isfile(os.path.join(folder, SETUP)) == with_setup,
          "the setup program is installed where it is built")
    links = glob.glob(os.path.join(prefix, "drive_c", "**", SHORTCUT + ".lnk"), recursive=True)
    check(len(links) == (1 if with_setup else 0), "the Start menu shortcut: %r" % links)

    # The installed console program, started from a working folder of its own with no
    # settings file beside it, says so in its log and counts down.
    current = tempfile.mkdtemp(prefix="orv-msi-run-", dir=os.path.join(prefix, "drive_c"))
    os.chmod(current, 0o755)
    run = subprocess.run(["timeout", "120", wine, windows_path(prefix, os.path.join(folder,
                                                                                    CONSOLE))],
                         cwd=current, env=env, stdin=subprocess.DEVNULL,
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    check(run.returncode == 0, "the installed program exits with 0, not %d" % run.returncode)
    console = run.stdout.decode("latin-1")
    check(console.endswith(CLOSING), "the console ends with the countdown: %r" % console[-200:])
    log = b""
    if os.path.exists(os.path.join(current, LOG)):
        with open(os.path.join(current, LOG), "rb") as f:
            log = f.read()
    check(NOT_FOUND in log, "the log in the working folder says the settings are missing: %r"
          % log)

    # The settings file the setup program writes beside the programs outlives them.
    settings = b"[Console Backup]\r\nBackup Drive=C:\\Backups\r\n"
    with open(os.path.join(folder, SETTINGS), "wb") as f:
        f.write(settings)
    code = subprocess.run(["timeout", "300", wine, "msiexec", "/x", msi_name, "/qn"], env=env,
                          stdin=subprocess.DEVNULL).returncode
    check(code == 0, "msiexec /x ends with 0, not %d" % code)
    check(not os.path.exists(os.path.join(folder, CONSOLE)), "the console program is removed")
    check(not os.path.exists(os.path.join(folder, RESTORE)), "the restore program is removed")
    check(not os.path.exists(os.path.join(folder, SETUP)), "the setup program is removed")
    links = glob.glob(os.path.join(prefix, "drive_c", "**", SHORTCUT + ".lnk"), recursive=True)
    check(links == [], "the shortcut is removed: %r" % links)
    kept = None
    if os.path.exists(os.path.join(folder, SETTINGS)):
        with open(os.path.join(folder, SETTINGS), "rb") as f:
            kept = f.read()
    check(kept == settings, "the settings file is kept as it was: %r" % kept)


def main():
    source, build, wine, shared_prefix = sys.argv[1:5]
    env = dict(os.environ, BUILD_DIR=os.path.abspath(build))
    packaging = subprocess.run(["timeout", "900", os.path.join(source, "tools",
                                                               "package-windows.sh")],
                               env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
    print(packaging.stdout.decode("utf-8", "replace"))
    if packaging.returncode != 0:
        print("FAILED: tools/package-windows.sh ends with %d" % packaging.returncode)
        return 1
    with open(os.path.join(source, "CMakeLists.txt")) as f:
        version = re.search(r"project\(orv3_backup VERSION ([0-9.]+)", f.read()).group(1)
    msi = os.path.join(build, "orv3-backup-%s-x64.msi" % version)
    if not os.path.isfile(msi):
        print("FAILED: no installer %s" % msi)
        return 1
    with_setup = any(os.path.isfile(os.path.join(build, where, SETUP)) for where in ("", "setup"))
    if not with_setup:
        print("The Windows build has no setup program yet: checked without it and its "
              "shortcut.")
    check_tables(msi, with_setup)

    prefix = shared_prefix.rstrip("/") + "-msi"
    wineserver = os.path.join(os.path.dirname(wine), "wineserver64")
    if not os.path.exists(wineserver):
        wineserver = os.path.join(os.path.dirname(wine), "wineserver")
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run(["cp", "-a", "--reflink=auto", shared_prefix, prefix], check=True)
    try:
        check_install(msi, wine, prefix, with_setup)
    finally:
        server_env = dict(os.environ, WINEPREFIX=prefix)
        subprocess.run(["timeout", "60", wineserver, "-k"], env=server_env)
        subprocess.run(["timeout", "60", wineserver, "-w"], env=server_env)
        shutil.rmtree(prefix, ignore_errors=True)

    for failure in failures:
        print("FAILED: " + failure)
    if failures:
        return 1
    print("the installer installs, runs and uninstalls as it should")
    return 0


if __name__ == "__main__":
    sys.exit(main())
