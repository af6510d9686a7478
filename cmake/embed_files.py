#!/usr/bin/env python3
"""Compresses every file below a folder with the brotli tool and writes a C++
source that holds them as a table of (path key, compressed bytes, plain size)."""
import os
import subprocess
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: embed_files.py FOLDER OUTPUT.cpp BROTLI")
    if not os.path.isfile(os.path.join(sys.argv[1], "index.html")):
        sys.exit("embed_files.py: no index.html in " + sys.argv[1])
    folder, output, brotli = sys.argv[1:]
    files = []
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            full = os.path.join(root, name)
            key = "/" + os.path.relpath(full, folder).replace(os.sep, "/")
            files.append((key, full))
    files.sort()
    out = ["// Generated at build time from the interface files; do not edit.",
           '#include "shell/embedded_files.hpp"', "", "namespace loomaris::app {", "", "namespace {"]
    for i, (key, full) in enumerate(files):
        with open(full, "rb") as f:
            plain = f.read()
        packed = subprocess.run([brotli, "-c", "-q", "11", full], check=True,
                                stdout=subprocess.PIPE).stdout
        rows = []
        for start in range(0, len(packed), 24):
            rows.append(",".join(str(b) for b in packed[start:start + 24]))
        out.append("const unsigned char kFile%d[] = {%s};" % (i, ",\n".join(rows) or "0"))
        files[i] = (key, i, len(packed), len(plain))
    out.append("}  // namespace")
    out.append("")
    out.append("const EmbeddedFile kEmbeddedFiles[] = {")
    for key, i, packed_len, plain_len in files:
        escaped = key.replace("\\", "\\\\").replace('"', '\\"')
        out.append('  {"%s", kFile%d, %d, %d},' % (escaped, i, packed_len, plain_len))
    out.append("};")
    out.append("const size_t kEmbeddedFileCount = %d;" % len(files))
    out.append("")
    out.append("}  // namespace loomaris::app")
    text = "\n".join(out) + "\n"
    if os.path.exists(output):
        with open(output) as f:
            if f.read() == text:
                return
    with open(output, "w") as f:
        f.write(text)


if __name__ == "__main__":
    main()
