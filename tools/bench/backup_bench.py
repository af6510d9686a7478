#!/usr/bin/env python3
"""Backup throughput: the backup route of the request driver against `zip -6 -r`.

Builds a workspace of about 210 MB in a temporary folder (40 incompressible
images of 2.5 MB, 200 compressible text files of about 550 kB, the workspace
database), then times, as whole processes and on the same files, a backup
through `loomaris-api` (POST /api/v1/settings/backups) and `zip -6 -r`.
Prints the times, the archive sizes, the ratios and the thread count.

    tools/bench/backup_bench.py [--api build/bin/loomaris-api] [--runs 3] [--keep]
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

IMAGE_COUNT = 40
IMAGE_BYTES = 2_621_440  # 2.5 MB
TEXT_COUNT = 200
TEXT_WORDS = 85_000  # about 550 kB each
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"

VOCABULARY = (
    "linen cotton twill poplin denim jersey seam hem cuff collar placket yoke dart pleat "
    "button zip thread stitch lockstitch overlock bartack pocket welt lining interlining "
    "size chart grade tolerance chest waist hip inseam sleeve shoulder armhole neck front "
    "back left right top bottom inside outside fold press wash dye print embroider label "
    "care hang tag carton poly bag sample proto fit approve reject revise comment vendor "
    "order quantity colourway navy olive sand ecru rust black white stone indigo khaki "
    "season summer winter spring autumn drop range plan style code price cost margin "
    "fabric trim supplier lead time ship port duty freight invoice pay deposit balance "
    "the a an of to in on at by for with from and or but not is are was be has have "
    "measure straight across garment laid flat below above centre edge point half full"
).split()


def make_workspace(api: Path, ws: Path, rng: random.Random) -> None:
    # The driver creates the workspace database when it opens the folder.
    subprocess.run([str(api), str(ws)], input=b"", check=True, capture_output=True)
    images = ws / "generations"
    images.mkdir(parents=True)
    for i in range(IMAGE_COUNT):
        body = PNG_SIGNATURE + os.urandom(IMAGE_BYTES - len(PNG_SIGNATURE))
        (images / f"design-{i:02d}.png").write_bytes(body)
    texts = ws / "exports" / "notes"
    texts.mkdir(parents=True)
    for i in range(TEXT_COUNT):
        words = rng.choices(VOCABULARY, k=TEXT_WORDS)
        lines = [" ".join(words[j : j + 12]) for j in range(0, len(words), 12)]
        (texts / f"notes-{i:03d}.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")


def folder_bytes(root: Path) -> int:
    return sum(p.stat().st_size for p in root.rglob("*") if p.is_file())


def run_backup(api: Path, ws: Path) -> tuple[float, int]:
    request = {"method": "POST", "path": "/api/v1/settings/backups", "body": {"app_version": "bench"}}
    line = (json.dumps(request) + "\n").encode()
    start = time.perf_counter()
    done = subprocess.run([str(api), str(ws)], input=line, capture_output=True, check=True)
    elapsed = time.perf_counter() - start
    reply = json.loads(done.stdout.decode().splitlines()[0])
    if reply["status"] != 201:
        sys.exit(f"backup failed: {reply}")
    archive = Path(reply["body"]["backup"]["path"])
    size = archive.stat().st_size
    archive.unlink()
    return elapsed, size


def run_zip(ws: Path, out: Path) -> tuple[float, int]:
    start = time.perf_counter()
    subprocess.run(["zip", "-6", "-r", "-q", str(out), ".", "-x", "backups/*"], cwd=ws, check=True)
    elapsed = time.perf_counter() - start
    size = out.stat().st_size
    out.unlink()
    return elapsed, size


def main() -> None:
    root = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--api", type=Path, default=root / "build" / "bin" / "loomaris-api")
    parser.add_argument("--runs", type=int, default=3, help="runs of each; the median is shown")
    parser.add_argument("--keep", action="store_true", help="keep the temporary workspace")
    args = parser.parse_args()
    if not args.api.is_file():
        sys.exit(f"no request driver at {args.api}; build first")
    if shutil.which("zip") is None:
        sys.exit("zip is not installed")

    tmp = Path(tempfile.mkdtemp(prefix="loomaris-backup-bench-"))
    try:
        ws = tmp / "workspace"
        make_workspace(args.api, ws, random.Random(20261216))
        total = folder_bytes(ws)
        backups, zips = [], []
        for _ in range(args.runs):  # interleaved, so both see the same machine load
            backups.append(run_backup(args.api, ws))
            zips.append(run_zip(ws, tmp / "zip-6.zip"))
        backup_s = statistics.median(t for t, _ in backups)
        zip_s = statistics.median(t for t, _ in zips)
        backup_size, zip_size = backups[0][1], zips[0][1]
        threads = min(os.cpu_count() or 1, 8)
        mb = 1_000_000
        print(f"workspace          {total / mb:8.1f} MB in {IMAGE_COUNT + TEXT_COUNT + 1} files")
        print(f"backup (loomaris)  {backup_s:8.2f} s  {backup_size / mb:8.1f} MB  "
              f"{total / mb / backup_s:7.1f} MB/s  (median of {args.runs})")
        print(f"zip -6 -r          {zip_s:8.2f} s  {zip_size / mb:8.1f} MB  "
              f"{total / mb / zip_s:7.1f} MB/s  (median of {args.runs})")
        print(f"throughput ratio   {zip_s / backup_s:8.2f}x  (backup against zip -6)")
        print(f"size ratio         {backup_size / zip_size:8.4f}   (backup size / zip size)")
        print(f"deflate threads    {threads:8d}   (hardware threads {os.cpu_count()}, capped at 8)")
    finally:
        if args.keep:
            print(f"workspace kept in {tmp}")
        else:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
