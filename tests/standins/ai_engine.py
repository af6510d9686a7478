#!/usr/bin/env python3
"""A stand-in AI engine for the tests: reads request lines, answers each with
its id. Methods:
  echo {delay_ms?, crlf?}    answers {"result": params} after the delay (in a thread)
  silent                      never answers
  garbage                     writes unreadable and malformed lines, then the answer
  crash {code?}               exits at once
  job.execute                 answers {"result": {"status": "done"}}
  shutdown                    answers, then exits
STANDIN_ARGS_FILE: the command line is written there at start.
STANDIN_EXIT_AFTER_MS: the engine exits by itself after that long."""
import json
import os
import sys
import threading
import time

out_lock = threading.Lock()
out = sys.stdout.buffer


def write(raw: bytes):
    with out_lock:
        out.write(raw)
        out.flush()


def reply(req_id, result=None, crlf=False):
    line = json.dumps({"id": req_id, "result": result}).encode()
    write(line + (b"\r\n" if crlf else b"\n"))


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
            reply(req_id, {"status": "done"})
        elif method == "shutdown":
            reply(req_id, {"bye": True})
            os._exit(0)
        else:
            write(json.dumps({"id": req_id, "error": {"code": "unknown", "message": method}}).encode() + b"\n")


if __name__ == "__main__":
    main()
