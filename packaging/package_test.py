#!/usr/bin/env python3
"""The Debian package on this machine, from build to removal.

Builds the package with CPack from the built programs and checks it with lintian (no
error) and dpkg-deb (it does not claim /opt); installs it where a folder above the
program folder is not root's alone (in a mount namespace where /opt is such a folder),
which must stop before anything is unpacked; installs it with dpkg, checks the owner and
mode of every installed file and of the runs' working folder, the menu entry, the polkit
action, the documents (copyright, changelog, manual pages that man finds) and the
programs' --version, and that the installed setup program elevates through that action,
gives the backup folder to the server's group again as the server's package (its
trigger) and dpkg-reconfigure do, runs the installed console program once against the
sample database from the working folder, as cron starts it, and removes the package:
the programs, the menu entry, the polkit action, the cron file and whatever the server's
account made in the backup folder go, the settings file, the working folder with the
run's log and the archives stay; purge takes the settings file, a backup folder left
behind and the working folder too. Then it installs over the folder of an earlier
install that the server's group could write, in which the server's account left links,
once after it planted them and a few times while it keeps planting them: nothing outside
the folder may change through them; a link at the working folder's name is removed, and
a file there stops the install. The attacks run for real, as the server's account.

Run as root by CTest (label "package"), with the local Firebird server up
(tools/firebird-up.sh). The package's folder must not exist beforehand: an installation
that is not this test's own is never touched.
"""
import argparse
import fcntl
import glob
import grp
import os
import pwd
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree

PACKAGE = "orv3-backup"
FOLDER = "/opt/orv3"
SETUP = FOLDER + "/ORV_RezoravOvudedUzide"
CONSOLE = FOLDER + "/ORV_RoveRurare_Console"
RESTORE = FOLDER + "/orv3-restore"
SETTINGS = FOLDER + "/ORV_ConsoleBackup.ini"
BACKUP_FOLDER = FOLDER + "/backup"
BACKUP_FILE = BACKUP_FOLDER + "/ORVBackup.fbk"
DESKTOP = "/usr/share/applications/orv3-backup-setup.desktop"
POLICY = "/usr/share/polkit-1/actions/org.orv3.backup.setup.policy"
DOCS = "/usr/share/doc/orv3-backup"
MANUALS = "/usr/share/man/man8"
LINTIAN_OVERRIDES = "/usr/share/lintian/overrides/orv3-backup"
# The current folder of the runs that cron starts; made by the package, not in its files.
WORKING_FOLDER = "/var/lib/orv3-backup"
CRON_FILE = "/etc/cron.d/ORV3-Scheduled-Database-Backup"
LOCK = "/run/lock/orv3-package-test.lock"
SERVER = "firebird"

# Owner, group and mode of every path the package installs. Folders it shares with the
# system are root's, 0755.
OWN = {
    FOLDER: ("root", "root", 0o755),
    SETUP: ("root", "root", 0o755),
    CONSOLE: ("root", "root", 0o700),
    RESTORE: ("root", "root", 0o700),
    BACKUP_FOLDER: ("root", "firebird", 0o770),
    DESKTOP: ("root", "root", 0o644),
    POLICY: ("root", "root", 0o644),
    DOCS: ("root", "root", 0o755),
    DOCS + "/copyright": ("root", "root", 0o644),
    DOCS + "/changelog.gz": ("root", "root", 0o644),
    MANUALS + "/ORV_RoveRurare_Console.8.gz": ("root", "root", 0o644),
    MANUALS + "/ORV_RezoravOvudedUzide.8.gz": ("root", "root", 0o644),
    MANUALS + "/orv3-restore.8.gz": ("root", "root", 0o644),
    LINTIAN_OVERRIDES: ("root", "root", 0o644),
}
# /opt is not among them: it is the system's, and the package must not claim it.
SHARED_FOLDERS = {"/.", "/usr", "/usr/share", "/usr/share/applications",
                  "/usr/share/polkit-1", "/usr/share/polkit-1/actions", "/usr/share/doc",
                  "/usr/share/man", MANUALS, "/usr/share/lintian",
                  "/usr/share/lintian/overrides"}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def run(args, **kwargs):
    """Runs a command; its output (standard output and error together) as text."""
    result = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, **kwargs)
    if result.returncode != 0:
        raise Failure(f"{' '.join(args)} ended with {result.returncode}:\n{result.stdout}")
    return result.stdout


def dpkg_result(*args, opt=None):
    """Runs dpkg (with opt standing in for /opt, in a mount namespace of its own, when
    given), waiting while another dpkg or apt holds the package database; its result, with
    standard output and error together."""
    command = ["dpkg", *args]
    if opt:
        command = ["unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                   'mount --bind "$0" /opt && exec "$@"', opt, *command]
    for _ in range(120):
        result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                text=True, timeout=300)
        if result.returncode == 0 or "lock" not in result.stdout:
            return result
        time.sleep(1)
    raise Failure("the package database stayed locked for two minutes")


def dpkg(*args):
    """Runs dpkg, which must succeed; what it printed."""
    result = dpkg_result(*args)
    if result.returncode != 0:
        raise Failure(f"dpkg {' '.join(args)} ended with {result.returncode}:\n"
                      f"{result.stdout}")
    return result.stdout


def as_server(command):
    """Runs a shell command as the server's account, which must succeed."""
    run(["timeout", "60", "setpriv", f"--reuid={SERVER}", f"--regid={SERVER}",
         "--init-groups", "--", "/bin/sh", "-c", command])


def one_line(text):
    return " ".join(text.split())


def installed():
    """Whether dpkg knows the package in any state but gone: installed, its
    configuration files left, or an install or removal that stopped half-way."""
    result = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    return result.returncode == 0 and result.stdout.split()[-1:] != ["not-installed"]


def owner_and_mode(path):
    st = os.lstat(path)
    return (pwd.getpwuid(st.st_uid).pw_name, grp.getgrgid(st.st_gid).gr_name,
            stat.S_IMODE(st.st_mode))


def build(build_dir, work):
    """The package, made by CPack from the built programs in its own output folder."""
    out = os.path.join(work, "package")
    run(["cpack", "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"),
         "-B", out])
    debs = glob.glob(os.path.join(out, "*.deb"))
    check(len(debs) == 1, f"CPack made {debs}")
    name = os.path.basename(debs[0])
    check(re.fullmatch(r"orv3-backup_[0-9][^_]*_amd64\.deb", name), f"package named {name}")
    depends = run(["dpkg-deb", "-f", debs[0], "Depends"])
    names = {re.split(r"[ (]", item.strip())[0] for item in depends.split(",")}
    for needed in ("libfbclient2", "libqt6widgets6", "cron"):
        check(needed in names, f"Depends lacks {needed}: {depends}")
    # The last field of each line is the entry's name ("./opt/orv3/").
    entries = [line.split()[-1] for line in run(["dpkg-deb", "-c", debs[0]]).splitlines()]
    check(FOLDER + "/" in [entry[1:] for entry in entries], f"the package lacks {FOLDER}")
    check("./opt/" not in entries, "the package claims /opt itself")
    lintian = subprocess.run(["lintian", "--fail-on", "error", debs[0]], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, text=True, timeout=600)
    check(lintian.returncode == 0 and not re.search(r"^E: ", lintian.stdout, re.M),
          f"lintian found errors:\n{lintian.stdout}")
    return debs[0]


class Victims:
    """What root keeps outside the package's folder, which nothing may change through a
    link that the server's account plants: a folder of root's with a file in it, and a
    file of root's."""

    def __init__(self, work):
        top = tempfile.mkdtemp(dir=work)
        os.chmod(top, 0o755)
        self.folder = os.path.join(top, "folder")
        self.file = os.path.join(top, "file")
        os.mkdir(self.folder, 0o755)
        with open(os.path.join(self.folder, "kept"), "w") as f:
            f.write("kept\n")
        with open(self.file, "w") as f:
            f.write("victim\n")
        os.chmod(self.file, 0o644)

    def check_unchanged(self):
        check(owner_and_mode(self.folder) == ("root", "root", 0o755),
              f"{self.folder} became {owner_and_mode(self.folder)}")
        check(os.listdir(self.folder) == ["kept"], f"{self.folder} holds {os.listdir(self.folder)}")
        check(owner_and_mode(self.file) == ("root", "root", 0o644),
              f"{self.file} became {owner_and_mode(self.file)}")
        with open(self.file) as f:
            check(f.read() == "victim\n", f"{self.file} was written")


def check_unsafe_folders_above_stop_the_install(deb, work):
    """Where a folder above the program folder is not root's alone (whoever may change it
    could swap the program folder root runs from), the install stops before anything is
    unpacked and names it. /opt is stood in for by such a folder in a mount namespace of
    the install's own."""
    cases = (("a user's", "nobody", "nogroup", 0o755, "nobody, 0755"),
             ("everyone's, sticky as /tmp", "root", "root", 0o1777, "root, 1777"),
             ("writable by the server's group", "root", SERVER, 0o775, "root, 0775"))
    for name, owner, group, mode, shown in cases:
        opt = tempfile.mkdtemp(dir=work)
        os.chown(opt, pwd.getpwnam(owner).pw_uid, grp.getgrnam(group).gr_gid)
        os.chmod(opt, mode)
        result = dpkg_result("-i", deb, opt=opt)
        check(result.returncode != 0, f"/opt {name}: the install went on:\n{result.stdout}")
        said = (f"orv3-backup: unsafe permissions: /opt ({shown}): every folder from {FOLDER} "
                "up to / must be root's and writable by nobody else.")
        check(said in one_line(result.stdout), f"/opt {name}: dpkg said:\n{result.stdout}")
        check(os.listdir(opt) == [], f"/opt {name}: unpacked {os.listdir(opt)}")
        check(not installed(), f"/opt {name}: the package is known to dpkg")


def fill_backup_folder_as_server(victims):
    """What the server's account may leave in its folder: a folder named as the backup
    file, with a folder and a file in it, another file, and links to root's things."""
    as_server(f"cd {BACKUP_FOLDER} && rm -f {os.path.basename(BACKUP_FILE)} && "
              f"mkdir -p {BACKUP_FILE}/deeper && echo server >{BACKUP_FILE}/deeper/file && "
              f"echo server >other && ln -s '{victims.folder}' to-folder && "
              f"ln -s '{victims.file}' to-file")


def check_installed_files():
    listed = [line for line in dpkg("-L", PACKAGE).splitlines() if line]
    check(set(OWN) <= set(listed), f"not installed: {sorted(set(OWN) - set(listed))}")
    for path in listed:
        if path in OWN:
            expected = OWN[path]
        else:
            check(path in SHARED_FOLDERS and os.path.isdir(path), f"unexpected file {path}")
            expected = ("root", "root", 0o755)
        actual = owner_and_mode(path)
        check(actual == expected, f"{path}: {actual[0]}:{actual[1]} {actual[2]:04o}, "
                                  f"expected {expected[0]}:{expected[1]} {expected[2]:04o}")


def check_working_folder():
    """Made by the package, root's alone; not among the package's files, so that dpkg
    leaves it (and the last run's files) to the maintainer scripts."""
    check(os.path.isdir(WORKING_FOLDER) and not os.path.islink(WORKING_FOLDER),
          f"{WORKING_FOLDER} is no folder")
    check(owner_and_mode(WORKING_FOLDER) == ("root", "root", 0o700),
          f"{WORKING_FOLDER}: {owner_and_mode(WORKING_FOLDER)}")


def check_documents(deb):
    """The copyright file in the machine-readable format, the changelog with this
    version on top, and the manual pages, which man finds by the programs' names; both
    gzip'd without a name or time inside. The installed programs print the same version."""
    version = run(["dpkg-deb", "-f", deb, "Version"]).strip()
    with open(DOCS + "/copyright", encoding="utf-8") as f:
        copyright_text = f.read()
    check(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        f"copyright file:\n{copyright_text}")
    check(re.search(r"^Files: \*$", copyright_text, re.M) and
          re.search(r"^License: \S+", copyright_text, re.M), f"copyright file:\n{copyright_text}")
    for packed in (DOCS + "/changelog.gz", MANUALS + "/ORV_RoveRurare_Console.8.gz",
                   MANUALS + "/ORV_RezoravOvudedUzide.8.gz"):
        with open(packed, "rb") as f:
            header = f.read(10)
        # Flags without FNAME (0x08); modification time 0.
        check(header[:3] == b"\x1f\x8b\x08" and not header[3] & 0x08 and header[4:8] == bytes(4),
              f"{packed} is not gzip -n: {header!r}")
    changelog = run(["sh", "-c", f"zcat {DOCS}/changelog.gz | dpkg-parsechangelog -l- -S Version"])
    check(changelog.strip() == version, f"changelog's latest version {changelog!r}, package {version}")
    for program, summary in ((CONSOLE, "unattended nightly backup of the ORV3 Firebird database"),
                             (SETUP, "set up and schedule the nightly ORV3 database backup"),
                             (RESTORE, "restore the ORV3 database from a backup archive")):
        name = os.path.basename(program)
        where = run(["man", "-w", name]).strip()
        check(where == f"{MANUALS}/{name}.8.gz", f"man finds {name} at {where}")
        page = run(["env", "LC_ALL=C", "MANWIDTH=200", "man", "-P", "cat", name])
        check(f"{name} - {summary}" in one_line(page), f"man {name}:\n{page}")
        check(run([program, "--version"]) == f"{name} {version}\n", f"{name} --version")


def check_menu_entry_and_polkit_action():
    with open(DESKTOP, encoding="utf-8") as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(entry.get("Exec") == SETUP, f"menu entry starts {entry.get('Exec')}")
    check(entry.get("Name") == "ORV3 Scheduled Backup Setup", f"menu entry {entry}")
    check(entry.get("Type") == "Application", f"menu entry {entry}")

    action = ElementTree.parse(POLICY).getroot().find("action")
    check(action.findtext("description") == "ORV3 Scheduled Backup Setup",
          f"prompt names {action.findtext('description')}")
    notes = {a.get("key"): a.text for a in action.findall("annotate")}
    check(notes.get("org.freedesktop.policykit.exec.path") == SETUP, f"action {notes}")
    check(notes.get("org.freedesktop.policykit.exec.allow_gui") == "true", f"action {notes}")
    check(action.find("defaults").findtext("allow_active") == "auth_admin",
          "the action must ask for an administrator")


def check_elevation_through_the_action(work):
    """The installed program, started by an ordinary user, hands itself to pkexec by its
    path alone, which is how pkexec finds the action. A stand-in pkexec records it."""
    bin_dir = os.path.join(work, "bin")
    os.makedirs(bin_dir)
    record = os.path.join(work, "pkexec-args")
    with open(os.path.join(bin_dir, "pkexec"), "w") as f:
        f.write(f"#!/bin/sh\nprintf '%s\\n' \"$@\" > '{record}'\nexit 0\n")
    os.chmod(os.path.join(bin_dir, "pkexec"), 0o755)
    os.chmod(work, 0o777)
    os.chmod(bin_dir, 0o755)
    run(["timeout", "20", "setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
         "env", "-i", f"PATH={bin_dir}:/usr/bin:/bin", f"HOME={work}",
         "QT_QPA_PLATFORM=offscreen", "DISPLAY=:5", SETUP])
    with open(record) as f:
        check(f.read() == SETUP + "\n", "the setup program did not elevate through its action")


def check_group_given_later():
    """As installed before the server's package made its group: the folder is root's
    alone. The server's package activates the trigger (here activated as dpkg does for
    its program), and dpkg-reconfigure runs the same script."""
    for give_back in (
            lambda: (run(["dpkg-trigger", "--no-await", "/usr/sbin/fbguard"]),
                     dpkg("--triggers-only", PACKAGE)),
            lambda: run(["dpkg-reconfigure", "-fnoninteractive", PACKAGE])):
        os.chown(BACKUP_FOLDER, 0, 0)
        os.chmod(BACKUP_FOLDER, 0o700)
        give_back()
        check(owner_and_mode(BACKUP_FOLDER) == ("root", "firebird", 0o770),
              f"backup folder after the group came: {owner_and_mode(BACKUP_FOLDER)}")


def run_console(work):
    """One run of the installed console program, from the package's working folder as
    cron starts it, against the sample database: its log and status file lie there."""
    destination = os.path.join(work, "archives")
    current = WORKING_FOLDER
    os.makedirs(destination)
    settings = "".join(line + "\r\n" for line in (
        "[Console Backup]", "Host=127.0.0.1", "Alias=ORVAPP",
        "Data Path=/var/lib/firebird/3.0/data/orvapp.fdb",
        "ClientLibrary=libfbclient.so.2", "Port=3050", f"Backup Drive={destination}",
        "Backup Naming Mode=Numbered", "Backup Limit=2", "Backup DocMan=0",
        "Backup Manager=ADMIN", "Backup Notify Errors Only=1", "Backup Time=02:00"))
    descriptor = os.open(SETTINGS, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(descriptor, "w", newline="") as f:
        f.write(settings)
    subprocess.run([CONSOLE], cwd=current, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
    with open(os.path.join(current, "ORV_Backup.log"), encoding="utf-8",
              errors="replace") as f:
        log = f.read()
    check("Normal Program Termination." in log and "###" not in log, f"the run's log:\n{log}")
    with open(os.path.join(current, "ORV_Backup.status"), encoding="utf-8") as f:
        status = f.read()
    check("result=success\n" in status, f"the run's status file:\n{status}")
    archives = glob.glob(os.path.join(destination, "*.ZIP"))
    check(len(archives) == 1, f"archives made: {archives}")
    listing = run(["unzip", "-t", archives[0]])
    check("ORVBackup.fbk" in listing, listing)
    return archives[0]


def check_removal(listed, archive, work):
    """Removal with the backup folder full of what the server's account made, then purge
    with a backup folder that is full again (as a removal that could not empty it leaves
    it): neither is blocked, nothing is followed through a link."""
    # What the setup window writes when it schedules the run.
    with open(CRON_FILE, "w") as f:
        f.write("# ORV3 Scheduled Database Backup: written by the backup setup program on "
                "every save.\n")
    victims = Victims(work)
    fill_backup_folder_as_server(victims)
    dpkg("-r", PACKAGE)
    left = [path for path in listed if os.path.lexists(path) and path not in SHARED_FOLDERS]
    check(left == [FOLDER], f"left behind after removal: {left}")
    check(sorted(os.listdir(FOLDER)) == ["ORV_ConsoleBackup.ini"],
          f"{FOLDER} holds {os.listdir(FOLDER)}")
    check(not os.path.lexists(CRON_FILE), "the cron file stayed")
    check(os.path.exists(archive), "the archive went")
    # The last run's files stay until purge.
    check_working_folder()
    check({"ORV_Backup.log", "ORV_Backup.status"} <= set(os.listdir(WORKING_FOLDER)),
          f"{WORKING_FOLDER} holds {os.listdir(WORKING_FOLDER)}")
    victims.check_unchanged()

    os.mkdir(BACKUP_FOLDER)
    os.chown(BACKUP_FOLDER, 0, grp.getgrnam(SERVER).gr_gid)
    os.chmod(BACKUP_FOLDER, 0o770)
    fill_backup_folder_as_server(victims)
    dpkg("-P", PACKAGE)
    check(not os.path.lexists(FOLDER), f"{FOLDER} stayed after purge")
    check(not os.path.lexists(WORKING_FOLDER), f"{WORKING_FOLDER} stayed after purge")
    check(not installed(), "the package is still known to dpkg")
    victims.check_unchanged()


def make_earlier_layout():
    """The program folder as earlier installs left it: writable by the server's group."""
    os.mkdir(FOLDER)
    os.chown(FOLDER, 0, grp.getgrnam(SERVER).gr_gid)
    os.chmod(FOLDER, 0o770)


def check_install_over_earlier_layout(deb, work):
    """In the folder of an earlier install the server's account put links in place of the
    backup folder and the settings file: the install removes them, saying so, and changes
    nothing through them; so too a link at the working folder's name (only root can put
    one in /var/lib). A backup folder or working folder that is a link when the package is
    purged is removed, not followed."""
    victims = Victims(work)
    make_earlier_layout()
    as_server(f"ln -s '{victims.folder}' {BACKUP_FOLDER} && ln -s '{victims.file}' {SETTINGS}")
    os.symlink(victims.folder, WORKING_FOLDER)
    said = dpkg("-i", deb)
    for path in (BACKUP_FOLDER, SETTINGS, WORKING_FOLDER):
        check(f"orv3-backup: removed the link {path}, which pointed elsewhere" in said,
              f"the install did not say it removed {path}:\n{said}")
    victims.check_unchanged()
    check_installed_files()
    check_working_folder()
    check(not os.path.lexists(SETTINGS), "the link in place of the settings file stayed")

    os.rmdir(BACKUP_FOLDER)
    os.symlink(victims.folder, BACKUP_FOLDER)
    os.rmdir(WORKING_FOLDER)
    os.symlink(victims.folder, WORKING_FOLDER)
    said = dpkg("-P", PACKAGE)
    for path in (BACKUP_FOLDER, WORKING_FOLDER):
        check(f"orv3-backup: removed the link {path}, which pointed elsewhere" in said,
              f"the purge did not say it removed the link {path}:\n{said}")
    check(not os.path.lexists(FOLDER), f"{FOLDER} stayed after purge")
    check(not os.path.lexists(WORKING_FOLDER), f"{WORKING_FOLDER} stayed after purge")
    victims.check_unchanged()


def check_file_at_working_folder_stops_the_install(deb):
    """A file where the working folder belongs is left as it is, and the package stays
    unconfigured until it is moved away."""
    with open(WORKING_FOLDER, "w") as f:
        f.write("not a folder\n")
    result = dpkg_result("-i", deb)
    check(result.returncode != 0, f"the install went on over a file:\n{result.stdout}")
    check(f"orv3-backup: {WORKING_FOLDER} is not a folder: move it away, then install again."
          in result.stdout, f"dpkg said:\n{result.stdout}")
    with open(WORKING_FOLDER) as f:
        check(f.read() == "not a folder\n", f"{WORKING_FOLDER} was changed")
    os.remove(WORKING_FOLDER)
    dpkg("--configure", PACKAGE)
    check_working_folder()
    dpkg("-P", PACKAGE)
    check(not os.path.lexists(WORKING_FOLDER), f"{WORKING_FOLDER} stayed after purge")


def check_install_racing_the_server(deb, work, tries=3):
    """While the install runs, the server's account keeps putting links in place of the
    backup folder and the settings file of an earlier install's folder: whatever the
    scripts see, nothing changes through them. A few tries, each attack ending within 60 s."""
    for attempt in range(1, tries + 1):
        victims = Victims(work)
        stop = os.path.join(work, "stop")
        make_earlier_layout()
        loop = (f"while [ ! -e {stop} ]; do rm -rf {BACKUP_FOLDER}; "
                f"ln -s '{victims.folder}' {BACKUP_FOLDER}; rm -f {SETTINGS}; "
                f"ln -s '{victims.file}' {SETTINGS}; done 2>/dev/null; exit 0")
        attacker = subprocess.Popen(
            ["timeout", "60", "setpriv", f"--reuid={SERVER}", f"--regid={SERVER}",
             "--init-groups", "--", "/bin/sh", "-c", loop])
        try:
            deadline = time.monotonic() + 10
            while not (os.path.islink(BACKUP_FOLDER) and os.path.islink(SETTINGS)):
                check(time.monotonic() < deadline, f"try {attempt}: no links planted in 10 s")
                time.sleep(0.01)
            dpkg("-i", deb)
        finally:
            open(stop, "w").close()
            code = attacker.wait(timeout=70)
            os.remove(stop)
        check(code == 0, f"try {attempt}: the attack ran into its time limit")
        victims.check_unchanged()
        check_installed_files()
        check(not os.path.islink(SETTINGS), f"try {attempt}: a link in place of the settings")
        dpkg("-P", PACKAGE)
        check(not os.path.lexists(FOLDER), f"{FOLDER} stayed after purge")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-dir", required=True)
    args = parser.parse_args()
    if os.geteuid() != 0:
        print("package test: run as root (it installs the package)", file=sys.stderr)
        return 1

    with open(LOCK, "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if (installed() or os.path.lexists(FOLDER) or os.path.lexists(CRON_FILE) or
                os.path.lexists(WORKING_FOLDER)):
            print(f"package test: {PACKAGE}, {FOLDER}, {CRON_FILE} or {WORKING_FOLDER} is "
                  "already on this machine; it is not this test's to replace. Remove it "
                  f"first (dpkg --purge {PACKAGE}).", file=sys.stderr)
            return 1
        work = tempfile.mkdtemp(prefix="orv3-package-test-")
        os.chmod(work, 0o755)
        try:
            deb = build(args.build_dir, work)
            check_unsafe_folders_above_stop_the_install(deb, work)
            dpkg("-i", deb)
            listed = [line for line in dpkg("-L", PACKAGE).splitlines() if line]
            check_installed_files()
            check_working_folder()
            check_documents(deb)
            check_menu_entry_and_polkit_action()
            check_elevation_through_the_action(os.path.join(work, "elevation"))
            check_group_given_later()
            archive = run_console(work)
            # Installed again over itself (as an upgrade does) the scripts set every
            # owner and mode anew, the settings file's among them.
            os.chmod(SETTINGS, 0o664)
            os.chmod(CONSOLE, 0o755)
            dpkg("-i", deb)
            check_installed_files()
            check(owner_and_mode(SETTINGS) == ("root", "root", 0o600),
                  f"settings file: {owner_and_mode(SETTINGS)}")
            check_removal(listed, archive, work)
            check_install_over_earlier_layout(deb, work)
            check_file_at_working_folder_stops_the_install(deb)
            check_install_racing_the_server(deb, work)
        except Failure as failure:
            print(f"package test: {failure}", file=sys.stderr)
            return 1
        finally:
            if installed():
                subprocess.run(["dpkg", "-P", PACKAGE], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
            if os.path.lexists(CRON_FILE):
                os.remove(CRON_FILE)
            # Nothing stood there before the test (see above), so what is left once the
            # package is gone is its own: the folder of an earlier install it laid out,
            # and a link or file it put at the working folder's name.
            if not installed():
                for path in (FOLDER, WORKING_FOLDER):
                    if os.path.islink(path) or os.path.isfile(path):
                        os.remove(path)
                    shutil.rmtree(path, ignore_errors=True)
            shutil.rmtree(work, ignore_errors=True)
    print("package test: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
