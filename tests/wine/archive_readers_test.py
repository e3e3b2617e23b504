#!/usr/bin/env python3
"""Archives that the Windows writer wrote under Wine, read by the standard readers.

Makes files below a fresh folder of the Wine prefix's drive C:, some with names outside
7-bit ASCII, has the Windows program orv_wine_write_archives pack them deflated and
stored, and checks both archives with unzip -t, 7z t and Python's zipfile: every file
comes back with its bytes, and every name is stored in the first form that holds it,
the OEM code page, then the ANSI code page, then UTF-8 with flag bit 11, with the
Unicode path field naming it exactly when a code page was chosen.

The prefix's code pages are Wine's for an English system: OEM 437, ANSI 1252.

Usage: archive_readers_test.py WRITER WINE WINEPREFIX
"""
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

OEM = "cp437"
ANSI = "cp1252"
FLAG_UTF8 = 0x800
UNICODE_PATH = 0x7075


def contents():
    rng = random.Random(7)
    text = "".join("line %d of the register, amount %d\r\n" % (i, rng.randrange(10**6))
                   for i in range(20000)).encode()
    return {
        "plain.txt": b"plain ASCII name\r\n",
        "Gr\u00fc\u00dfe.txt": "Gr\u00fc\u00dfe aus dem Lager\r\n".encode("utf-8"),
        "dossier/caf\u00e9.txt": text,
        "dossier/\u20acuro.bin": bytes(rng.randrange(256) for _ in range(70000)),
        "\u65e5\u672c\u8a9e.txt": "\u65e5\u672c\u8a9e".encode("utf-8") * 100,
        "empty.dat": b"",
    }


def expected_name(name):
    """The name's bytes in the archive and whether flag bit 11 says UTF-8."""
    for code_page in (OEM, ANSI):
        try:
            return name.encode(code_page), False
        except UnicodeEncodeError:
            pass
    return name.encode("utf-8"), True


def unicode_path_field(extra):
    """The UTF-8 name in the Unicode path field of an extra block; None without one."""
    at = 0
    while at + 4 <= len(extra):
        tag, size = struct.unpack_from("<HH", extra, at)
        if tag == UNICODE_PATH:
            return extra[at + 4:at + 4 + size]
        at += 4 + size
    return None


def check_python(archive, files, failures):
    with zipfile.ZipFile(archive) as z:
        bad = z.testzip()
        if bad is not None:
            failures.append("%s: zipfile finds %s damaged" % (archive, bad))
        seen = set()
        for info in z.infolist():
            if info.filename.endswith("/"):
                continue
            utf8 = bool(info.flag_bits & FLAG_UTF8)
            raw = info.orig_filename.encode("utf-8" if utf8 else OEM)
            matches = [n for n in files if expected_name(n) == (raw, utf8)]
            if not matches:
                failures.append("%s: unexpected stored name %r (UTF-8 flag %s)" % (archive, raw, utf8))
                continue
            name = matches[0]
            seen.add(name)
            # A code page chosen for a name outside ASCII is backed by the Unicode path
            # field: its version byte, the CRC-32 of the stored bytes, the UTF-8 name.
            field = unicode_path_field(info.extra)
            needs_field = not utf8 and not name.isascii()
            right = field is not None and len(field) > 5 and field[0] == 1 and \
                struct.unpack_from("<I", field, 1)[0] == zlib.crc32(raw) and \
                field[5:] == name.encode("utf-8")
            if needs_field != (field is not None) or (needs_field and not right):
                failures.append("%s: Unicode path field of %r is %r" % (archive, name, field))
            if z.read(info) != files[name]:
                failures.append("%s: %r does not read back as written" % (archive, name))
        if seen != set(files):
            failures.append("%s: missing entries %r" % (archive, sorted(set(files) - seen)))


def check_tool(command, expected_text, failures):
    result = subprocess.run(["timeout", "120"] + command, stdin=subprocess.DEVNULL,
                            capture_output=True, env=dict(os.environ, LC_ALL="C.UTF-8"))
    out = result.stdout.decode("utf-8", "replace")
    if result.returncode != 0 or expected_text not in out:
        failures.append("%s failed (%d):\n%s%s" % (" ".join(command), result.returncode, out,
                                                    result.stderr.decode("utf-8", "replace")))
    return out


def main():
    writer, wine, prefix = sys.argv[1:4]
    files = contents()
    base = tempfile.mkdtemp(prefix="orv-wine-zip-", dir=os.path.join(prefix, "drive_c"))
    for name, data in files.items():
        path = os.path.join(base, "source", *name.split("/"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    shutil.copy(writer, base)
    folder = "C:\\" + os.path.relpath(base, os.path.join(prefix, "drive_c")).replace("/", "\\")
    env = dict(os.environ, WINEPREFIX=prefix, WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    result = subprocess.run(["timeout", "300", wine, folder + "\\" + os.path.basename(writer),
                             folder], env=env, stdin=subprocess.DEVNULL, capture_output=True)
    failures = []
    if result.returncode != 0:
        failures.append("the writer failed (%d): %s" % (result.returncode, result.stderr))
    for archive in ("deflated.zip", "stored.zip"):
        path = os.path.join(base, archive)
        if not os.path.exists(path):
            failures.append("no %s" % archive)
            continue
        check_tool(["unzip", "-tq", path], "No errors detected", failures)
        # unzip shows a name flagged UTF-8 from an MS-DOS host as other characters, so
        # its listing is held to the code page names; 7z's to every name.
        listed = check_tool(["unzip", "-Z1", path], "", failures).splitlines()
        code_page_names = {n for n in files if not expected_name(n)[1]}
        if not code_page_names <= set(listed) or \
                len([n for n in listed if not n.endswith("/")]) != len(files):
            failures.append("unzip lists %r" % listed)
        check_tool(["7z", "t", path], "Everything is Ok", failures)
        listing = check_tool(["7z", "l", "-slt", path], "", failures).splitlines()
        paths = {line[len("Path = "):] for line in listing if line.startswith("Path = ")}
        if not set(files) <= paths:
            failures.append("7z lists %r" % sorted(paths))
        check_python(path, files, failures)
    if failures:
        for failure in failures:
            print("FAILED: " + failure)
        return 1
    shutil.rmtree(base)
    print("%d files in 2 archives read back by unzip, 7z and zipfile" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
