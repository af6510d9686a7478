#!/usr/bin/env python3
"""Backup and restore: the request driver's routes against `zip -6 -r` and `unzip -q`.

Two workspaces, built in a temporary folder:
- files: about 210 MB of files (40 incompressible images of 2.5 MB, 200
  compressible text files of about 550 kB, each named by an asset row)
  beside a small database;
- database: a database that dominates the workspace, COUNT packs with their
  starter content added by `loomaris-seed-packs` (5,000 packs, about 180 MB).
For each, as whole processes and interleaved run by run: a backup through
`loomaris-api` (POST /api/v1/settings/backups) against `zip -6 -r` of the same
folder, then staging that backup (POST /api/v1/settings/restore) against
`unzip -q` of the same archive. Prints the median wall time, CPU time and peak
memory (from /usr/bin/time) of each, and the ratios. With --baseline-api, the
same rows for a second build of the driver (an earlier one, say).

    tools/bench/backup_bench.py [--api build/bin/loomaris-api] [--baseline-api PATH]
        [--case files|database|all] [--packs 5000] [--runs 3] [--keep]
"""

import argparse
import json
import os
import random
import shutil
import sqlite3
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
    # A backup carries the files of these folders that rows name: each gets
    # its asset row, as a stored file of the program has.
    with sqlite3.connect(ws / "loomaris.db") as db:
        for folder in (images, texts):
            for path in sorted(folder.iterdir()):
                db.execute(
                    "INSERT INTO assets (kind, path, original_name, bytes) VALUES (?, ?, ?, ?)",
                    ("bench", path.relative_to(ws).as_posix(), path.name, path.stat().st_size),
                )


def folder_bytes(root: Path) -> int:
    return sum(p.stat().st_size for p in root.rglob("*") if p.is_file())


class Run:
    """One measured whole process: wall and CPU seconds, peak memory in MiB."""

    def __init__(self, argv: list[str], stdin: bytes = b"", cwd: Path | None = None):
        with tempfile.NamedTemporaryFile(prefix="loomaris-bench-peak-") as peak:
            timed = ["/usr/bin/time", "-f", "%e %U %S %M", "-o", peak.name] + argv
            start = time.perf_counter()
            done = subprocess.run(timed, input=stdin, capture_output=True, cwd=cwd)
            self.wall = time.perf_counter() - start
            if done.returncode != 0:
                sys.exit(f"{argv[0]} failed: {done.stderr.decode(errors='replace')}")
            fields = Path(peak.name).read_text().split()[-4:]
        self.cpu = float(fields[1]) + float(fields[2])
        self.peak_mib = int(fields[3]) / 1024
        self.stdout = done.stdout


def request(api: Path, ws: Path, method: str, path: str, body: dict) -> Run:
    line = json.dumps({"method": method, "path": path, "body": body}) + "\n"
    run = Run([str(api), str(ws)], stdin=line.encode())
    reply = json.loads(run.stdout.decode().splitlines()[0])
    if reply["status"] not in (200, 201):
        sys.exit(f"{path} failed: {reply}")
    run.reply = reply["body"]
    return run


def backup(api: Path, ws: Path) -> Run:
    run = request(api, ws, "POST", "/api/v1/settings/backups", {"app_version": "bench"})
    run.archive = Path(run.reply["backup"]["path"])
    run.size = run.archive.stat().st_size
    return run


def zip6(ws: Path, out: Path) -> Run:
    out.unlink(missing_ok=True)
    run = Run(["zip", "-6", "-r", "-q", str(out), ".", "-x", "backups/*", "pending-restore/*"], cwd=ws)
    run.size = out.stat().st_size
    out.unlink()
    return run


def stage(api: Path, ws: Path, archive: Path) -> Run:
    shutil.rmtree(ws / "pending-restore", ignore_errors=True)
    run = request(api, ws, "POST", "/api/v1/settings/restore", {"file_name": archive.name})
    shutil.rmtree(ws / "pending-restore", ignore_errors=True)
    return run


def unzip_q(archive: Path, out: Path) -> Run:
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir()
    run = Run(["unzip", "-q", str(archive)], cwd=out)
    shutil.rmtree(out, ignore_errors=True)
    return run


def median(runs: list[Run], field: str) -> float:
    return statistics.median(getattr(r, field) for r in runs)


def row(label: str, runs: list[Run], peer: list[Run] | None = None) -> str:
    text = (f"  {label:<30} {median(runs, 'wall'):7.2f} s wall  {median(runs, 'cpu'):7.2f} s cpu  "
            f"{median(runs, 'peak_mib'):7.1f} MiB peak")
    if peer:
        text += (f"   {median(runs, 'wall') / median(peer, 'wall'):5.2f}x wall  "
                 f"{median(runs, 'cpu') / median(peer, 'cpu'):5.2f}x cpu")
    return text


def bench_case(name: str, ws: Path, drivers: list[tuple[str, Path]], runs: int, tmp: Path) -> None:
    total = folder_bytes(ws)
    files = sum(1 for p in ws.rglob("*") if p.is_file())
    print(f"{name}: workspace {total / 1e6:.1f} MB in {files} files "
          f"(database {(ws / 'loomaris.db').stat().st_size / 1e6:.1f} MB)")
    zips: list[Run] = []
    backups: dict[str, list[Run]] = {label: [] for label, _ in drivers}
    for _ in range(runs):  # interleaved, so all see the same machine load
        for label, api in drivers:
            run = backup(api, ws)
            run.archive.unlink()
            backups[label].append(run)
        zips.append(zip6(ws, tmp / "zip-6.zip"))
    print(row("zip -6 -r", zips) + f"   archive {zips[0].size / 1e6:.1f} MB")
    for label, _ in drivers:
        print(row(f"backup ({label})", backups[label], zips) +
              f"   archive {backups[label][0].size / 1e6:.1f} MB")

    # The restore stages one backup of the workspace, taken by the first driver.
    archive = backup(drivers[0][1], ws).archive
    unzips: list[Run] = []
    stages: dict[str, list[Run]] = {label: [] for label, _ in drivers}
    for _ in range(runs):
        for label, api in drivers:
            stages[label].append(stage(api, ws, archive))
        unzips.append(unzip_q(archive, tmp / "unzipped"))
    print(row("unzip -q", unzips) + f"   archive {archive.stat().st_size / 1e6:.1f} MB")
    for label, _ in drivers:
        print(row(f"restore staging ({label})", stages[label], unzips))
    archive.unlink()


def main() -> None:
    root = Path(__file__).resolve().parents[2]
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--api", type=Path, default=root / "build" / "bin" / "loomaris-api")
    parser.add_argument("--baseline-api", type=Path, help="a second driver, measured the same way")
    parser.add_argument("--seeder", type=Path, default=root / "build" / "bin" / "loomaris-seed-packs")
    parser.add_argument("--case", choices=["files", "database", "all"], default="all")
    parser.add_argument("--packs", type=int, default=5000, help="packs of the database case")
    parser.add_argument("--runs", type=int, default=3, help="runs of each; the median is shown")
    parser.add_argument("--keep", action="store_true", help="keep the temporary workspaces")
    args = parser.parse_args()
    drivers = [("this build", args.api)]
    if args.baseline_api:
        drivers.append(("baseline", args.baseline_api))
    for _, api in drivers:
        if not api.is_file():
            sys.exit(f"no request driver at {api}; build first")
    for tool in ("zip", "unzip", "/usr/bin/time"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is not installed")

    tmp = Path(tempfile.mkdtemp(prefix="loomaris-backup-bench-"))
    try:
        if args.case in ("files", "all"):
            ws = tmp / "files"
            make_workspace(args.api, ws, random.Random(20261216))
            bench_case("files", ws, drivers, args.runs, tmp)
        if args.case in ("database", "all"):
            if not args.seeder.is_file():
                sys.exit(f"no seeder at {args.seeder}; build first")
            ws = tmp / "database"
            subprocess.run([str(args.seeder), str(ws), str(args.packs)], check=True,
                           capture_output=True)
            bench_case(f"database ({args.packs} packs)", ws, drivers, args.runs, tmp)
        threads = min(os.cpu_count() or 1, 8)
        print(f"deflate threads {threads} (hardware threads {os.cpu_count()}, capped at 8)")
    finally:
        if args.keep:
            print(f"workspaces kept in {tmp}")
        else:
            shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
