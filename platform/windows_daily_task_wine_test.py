#!/usr/bin/env python3
"""Runs windows_daily_task_tool_test.exe in a Wine prefix of its own whose system folder
holds the recording stand-in as schtasks.exe, so that the daily task's calls start it
exactly as they would start the system's tool.

The prefix is a copy of the build's, made beside it and removed after: the stand-in, the
scheduler service started and stopped, and the program folder never reach the prefix
the other tests share. Wine prefers its own schtasks.exe to a file in the system
folder; the copy's runs are told to take the file ("schtasks.exe=n").

Usage: windows_daily_task_wine_test.py TEST_PROGRAM STAND_IN WINE WINEPREFIX
"""
import os
import shutil
import subprocess
import sys

RUN_SECONDS = 600


def main():
    test_program, stand_in, wine, shared_prefix = sys.argv[1:5]
    prefix = shared_prefix.rstrip("/") + "-daily-task"
    wineserver = os.path.join(os.path.dirname(wine), "wineserver64")
    if not os.path.exists(wineserver):
        wineserver = os.path.join(os.path.dirname(wine), "wineserver")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all",
               WINEDLLOVERRIDES="mscoree,mshtml=;schtasks.exe=n")
    shutil.rmtree(prefix, ignore_errors=True)
    subprocess.run(["cp", "-a", "--reflink=auto", shared_prefix, prefix], check=True)
    try:
        shutil.copy(stand_in, os.path.join(prefix, "drive_c", "windows", "system32",
                                           "schtasks.exe"))
        folder = os.path.join(prefix, "drive_c", "orv-daily-task-test")
        os.mkdir(folder, 0o755)
        os.chmod(folder, 0o755)
        shutil.copy(test_program, folder)
        exe = "C:\\orv-daily-task-test\\" + os.path.basename(test_program)
        code = subprocess.run(["timeout", str(RUN_SECONDS), wine, exe], cwd=folder, env=env,
                              stdin=subprocess.DEVNULL).returncode
        print("windows_daily_task_tool_test exited with %d" % code)
        return 0 if code == 0 else 1
    finally:
        # The stand-in left running by the test of the wait ends by itself.
        subprocess.run(["timeout", "120", wineserver, "-w"], env=env)
        subprocess.run(["timeout", "60", wineserver, "-k"], env=env)
        shutil.rmtree(prefix, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
