#!/usr/bin/env python3
"""A stand-in AI engine for the tests: reads request lines, answers each with
its id. Methods:
  echo {delay_ms?, crlf?}    answers {"result": params} after the delay (in a thread)
  silent                      never answers
  garbage                     writes unreadable and malformed lines, then the answer
  crash {code?}               exits at once
  job.execute                 runs a job as its payload's "standin" object says (below)
  shutdown                    answers, then exits
job.execute, with params {core, job_id, kind, payload}: when the payload names an
output_path, a PNG of payload width x height (64 x 48 unless given) is written
there first; then, after standin.delay_ms, standin.outcome decides the answer:
  done (the default)  {"result": {"status": "done", "output": output_path}}
  failed              {"result": {"status": "failed", "error": {code, message}}}
  requeue             {"result": {"status": "requeue"}}
  error               {"error": {code, message}}
  no_result           {} (neither result nor error)
  crash               the engine exits (mid-job)
  silent              no answer at all
standin.write_png false writes no picture. A payload without "standin" (a web-studio
job's) takes the object in the file STANDIN_DEFAULT_FILE names, read at each job.
STANDIN_ARGS_FILE: the command line is written there at start.
STANDIN_EXIT_AFTER_MS: the engine exits by itself after that long.
STANDIN_JOB_LOG: the params of every job.execute are appended there, one line each."""
import json
import os
import struct
import sys
import threading
import time
import zlib

out_lock = threading.Lock()
out = sys.stdout.buffer


def write(raw: bytes):
    with out_lock:
        out.write(raw)
        out.flush()


def send(obj, crlf=False):
    write(json.dumps(obj).encode() + (b"\r\n" if crlf else b"\n"))


def reply(req_id, result=None, crlf=False):
    send({"id": req_id, "result": result}, crlf)


def png_bytes(width, height):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    rows = b"".join(b"\x00" + bytes(v for x in range(width) for v in (x * 7 % 256, y * 5 % 256, 128))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def default_standin():
    path = os.environ.get("STANDIN_DEFAULT_FILE")
    if not path or not os.path.exists(path):
        return {}
    with open(path) as f:
        return json.load(f)


def execute(req_id, params):
    if os.environ.get("STANDIN_JOB_LOG"):
        with open(os.environ["STANDIN_JOB_LOG"], "a") as f:
            f.write(json.dumps(params, sort_keys=True) + "\n")
    payload = params.get("payload")
    payload = payload if isinstance(payload, dict) else {}
    standin = payload.get("standin") or default_standin()
    output = payload.get("output_path")
    if isinstance(output, str) and standin.get("write_png", True):
        with open(output, "wb") as f:
            f.write(png_bytes(int(payload.get("width", 64)), int(payload.get("height", 48))))
    time.sleep(standin.get("delay_ms", 0) / 1000)
    outcome = standin.get("outcome", "done")
    if outcome == "done":
        reply(req_id, {"status": "done", "output": output})
    elif outcome == "failed":
        reply(req_id, {"status": "failed", "error": {"code": "standin_failed", "message": "the stand-in was told to fail"}})
    elif outcome == "requeue":
        reply(req_id, {"status": "requeue"})
    elif outcome == "error":
        send({"id": req_id, "error": {"code": "standin_error", "message": "the stand-in engine broke"}})
    elif outcome == "no_result":
        send({"id": req_id})
    elif outcome == "crash":
        os._exit(3)
    # "silent": no answer


def execute_or_report(req_id, params):
    try:
        execute(req_id, params)
    except Exception as e:  # a fault of the stand-in itself shows in the test's reply
        send({"id": req_id, "error": {"code": "standin_fault", "message": repr(e)}})


def main():
    if os.environ.get("STANDIN_ARGS_FILE"):
        with open(os.environ["STANDIN_ARGS_FILE"], "w") as f:
            json.dump(sys.argv[1:], f)
    exit_after = os.environ.get("STANDIN_EXIT_AFTER_MS")
    if exit_after:
        threading.Timer(int(exit_after) / 1000, lambda: os._exit(0)).start()
    for raw in sys.stdin.buffer:
        req = json.loads(raw)
        req_id, method, params = req["id"], req["method"], req.get("params") or {}
        if method == "echo":
            def later(req_id=req_id, params=params):
                time.sleep(params.get("delay_ms", 0) / 1000)
                reply(req_id, params, params.get("crlf", False))
            threading.Thread(target=later).start()
        elif method == "silent":
            pass
        elif method == "garbage":
            write(b"\xff\xfe not utf-8\n")
            write(b"plain text\n\n[1,2]\n")
            write(json.dumps({"id": str(req_id), "result": "wrong"}).encode() + b"\n")
            write(json.dumps({"id": float(req_id) + 0.5, "result": "wrong"}).encode() + b"\n")
            reply(req_id, "after garbage")
        elif method == "crash":
            os._exit(params.get("code", 3))
        elif method == "job.execute":
            threading.Thread(target=execute_or_report, args=(req_id, params), daemon=True).start()
        elif method == "shutdown":
            reply(req_id, {"bye": True})
            os._exit(0)
        else:
            send({"id": req_id, "error": {"code": "unknown", "message": method}})


if __name__ == "__main__":
    main()
