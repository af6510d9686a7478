#!/usr/bin/env python3
"""Runs a link command with some shared libraries swapped for their static
archives.

The request driver is started once per request by scripts and tests, so the
time the dynamic loader spends mapping and relocating two dozen libraries is
most of its start. Linking the libraries it calls most at start (SQLite,
OpenSSL's libcrypto, ICU, libstdc++) and the small image and compression
libraries into the program itself brings a start close to that of the sqlite3
shell. Libraries without a static archive (HarfBuzz and what it needs) stay
shared; a library is swapped only when its archive is there.

Used as the link launcher of one target: cmake passes the whole link command
as arguments.
"""
import os
import subprocess
import sys

# Shared library name -> the archives that replace it, in link order.
SWAPS = {
    "libsqlite3.so": ["libsqlite3.a"],
    "libcrypto.so": ["libcrypto.a"],
    "libicuuc.so": ["libicuuc.a", "libicudata.a"],
    "libicui18n.so": ["libicui18n.a", "libicuuc.a", "libicudata.a"],
    "libpng.so": ["libpng16.a"],
    "libpng16.so": ["libpng16.a"],
    "libz.so": ["libz.a"],
    "libdeflate.so": ["libdeflate.a"],
    "libargon2.so": ["libargon2.a"],
    "libturbojpeg.so": ["libturbojpeg.a"],
}
# What the archives need that their shared forms brought along.
EXTRA = ["-static-libstdc++", "-static-libgcc", "-lpthread", "-ldl", "-lm"]


def swapped(argument):
    folder, name = os.path.split(argument)
    archives = [os.path.join(folder, a) for a in SWAPS.get(name, [])]
    if archives and all(os.path.exists(a) for a in archives):
        return archives
    return [argument]


def main():
    command = []
    for argument in sys.argv[1:]:
        command.extend(swapped(argument))
    # The archives' own needs go after every library, so nothing left
    # undefined by one of them is looked up too early.
    command.extend(EXTRA)
    sys.exit(subprocess.call(command))


if __name__ == "__main__":
    main()
