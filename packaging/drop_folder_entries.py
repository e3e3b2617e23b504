#!/usr/bin/env python3
"""Takes the entries of the given folders out of a Debian package's data archive, in
place: only the folders' own entries, never what lies below them.

    drop_folder_entries.py PACKAGE.deb ./opt/ ...

The package is an ar archive of debian-binary, control.tar.* and data.tar.gz, in this
order; every member but the data archive stays as it is. The data archive is written
anew with the same headers for the entries that stay, and compressed as gzip -9n does
(no name, no time). A folder that the archive does not list is an error.
"""
import gzip
import io
import sys
import tarfile

AR_MAGIC = b"!<arch>\n"
AR_HEADER = 60  # name 16, time 12, owner 6, group 6, mode 8, size 10, "`\n"


def read_members(data):
    """The ar archive's members: (header, content) in their order."""
    if not data.startswith(AR_MAGIC):
        raise SystemExit("not an ar archive")
    members, at = [], len(AR_MAGIC)
    while at < len(data):
        header = data[at:at + AR_HEADER]
        size = int(header[48:58].decode("ascii"))
        at += AR_HEADER
        members.append((header, data[at:at + size]))
        at += size + size % 2
    return members


def write_members(members):
    out = bytearray(AR_MAGIC)
    for header, content in members:
        out += header[:48] + f"{len(content):<10}".encode("ascii") + header[58:]
        out += content + (b"\n" if len(content) % 2 else b"")
    return bytes(out)


def without_entries(data_tar_gz, names):
    # tarfile names a folder without its closing slash, and adds it again when it writes.
    names = {name.rstrip("/") for name in names}
    source = tarfile.open(fileobj=io.BytesIO(gzip.decompress(data_tar_gz)), mode="r:")
    kept = io.BytesIO()
    found = set()
    with tarfile.open(fileobj=kept, mode="w:", format=tarfile.GNU_FORMAT) as target:
        for entry in source:
            if entry.name in names and entry.isdir():
                found.add(entry.name)
                continue
            target.addfile(entry, source.extractfile(entry) if entry.isfile() else None)
    missing = set(names) - found
    if missing:
        raise SystemExit(f"the data archive lists no folder {sorted(missing)}")
    packed = io.BytesIO()
    with gzip.GzipFile(filename="", mode="wb", compresslevel=9, fileobj=packed, mtime=0) as f:
        f.write(kept.getvalue())
    return packed.getvalue()


def main():
    package, names = sys.argv[1], set(sys.argv[2:])
    with open(package, "rb") as f:
        members = read_members(f.read())
    data_names = [header[:16].decode("ascii").rstrip().rstrip("/") for header, _ in members]
    if data_names[0] != "debian-binary" or data_names[-1] != "data.tar.gz":
        raise SystemExit(f"unexpected members {data_names}: the data archive must be gzip")
    header, content = members[-1]
    members[-1] = (header, without_entries(content, names))
    with open(package, "wb") as f:
        f.write(write_members(members))


if __name__ == "__main__":
    main()
