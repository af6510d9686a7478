#!/usr/bin/env python3
"""A loopback stand-in for the web-studio bridge of the maker's service, with a
script the tests set. Listens on 127.0.0.1 only; prints its port on the first line.

Bridge paths (every request is logged with its path and JSON body):
  POST /api/bridge/claim         the next scripted claim answer, else 204
  POST /api/bridge/complete      the next scripted completion answer, else 200 {}
  POST /api/bridge/cancel-check  the next scripted cancel-check answer, else
                                 200 {"cancelled": <the cancelled list>}
An answer is {"status": n, "body": text} or {"status": n, "json": value}.

Control paths:
  POST /control/script  {claims?, completes?, cancel_checks?: [answer...],
                         cancelled?: [id...], stall_ms?: n} added to the script;
                         stall_ms holds the next bridge answer back that long
  GET  /control/log     {"requests": [{"path", "body"}...]}
  POST /control/reset   back to an empty script and log"""
import http.server
import json
import threading
import time

lock = threading.Lock()


def empty_state():
    return {"claims": [], "completes": [], "cancel_checks": [], "cancelled": [], "stall_ms": 0,
            "log": []}


state = empty_state()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def scripted(self, spec):
        if "json" in spec:
            body = json.dumps(spec["json"]).encode()
        else:
            body = spec.get("body", "").encode()
        self.answer(spec.get("status", 200), body)

    def read_json(self):
        length = int(self.headers.get("Content-Length", 0))
        raw = self.rfile.read(length)
        return json.loads(raw) if raw else None

    def do_GET(self):
        if self.path == "/control/log":
            with lock:
                body = json.dumps({"requests": state["log"]}).encode()
            self.answer(200, body)
        else:
            self.answer(404)

    def do_POST(self):
        global state
        body = self.read_json()
        if self.path == "/control/script":
            with lock:
                for key in ("claims", "completes", "cancel_checks"):
                    state[key] += body.get(key, [])
                if "cancelled" in body:
                    state["cancelled"] = body["cancelled"]
                state["stall_ms"] = body.get("stall_ms", state["stall_ms"])
            self.answer(200, b"{}")
            return
        if self.path == "/control/reset":
            with lock:
                state = empty_state()
            self.answer(200, b"{}")
            return
        queues = {"/api/bridge/claim": "claims", "/api/bridge/complete": "completes",
                  "/api/bridge/cancel-check": "cancel_checks"}
        if self.path not in queues:
            self.answer(404)
            return
        with lock:
            state["log"].append({"path": self.path, "body": body})
            queue = state[queues[self.path]]
            spec = queue.pop(0) if queue else None
            stall, state["stall_ms"] = state["stall_ms"], 0
            cancelled = list(state["cancelled"])
        time.sleep(stall / 1000)
        if spec is not None:
            self.scripted(spec)
        elif self.path == "/api/bridge/claim":
            self.answer(204)
        elif self.path == "/api/bridge/complete":
            self.answer(200, b"{}")
        else:
            self.answer(200, json.dumps({"cancelled": cancelled}).encode())


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
