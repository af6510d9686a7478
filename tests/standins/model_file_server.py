#!/usr/bin/env python3
"""A loopback HTTP server standing in for the maker's model-file service in the
model download tests.

    model_file_server.py ROOT

Serves the files under ROOT at .../api/licence/model-file/<path> (and at
/moved/<path>, the target of its redirects) on two ports of 127.0.0.1, two
origins; prints both ports on the first line of standard output ("A B").

What an answer does is scripted per file path: POST /_script with
{"<path>": ["mode", ...]} sets the modes that the next requests of that path
take, one each; the last one stays. POST /_reset forgets scripts and the log;
GET /_log gives every file request seen: port, path, Authorization, Range.

Modes:
  ok            200 the whole file, or 206 from a "bytes=N-" Range; 416 past the end
  full          200 the whole file, whatever the Range
  wrong         as ok, every byte changed
  cut:N         as ok with the full Content-Length, but the connection drops after N bytes
  short:N       as ok without Content-Length; N bytes, then the connection closes cleanly
  endless       200 the whole file and then more bytes without end (no Content-Length)
  stall:N:S     as ok, N bytes, then S seconds of silence
  silent:S      S seconds of silence before any answer, then as ok
  r416          416 with "Content-Range: bytes */size"
  r416bare      416 with no Content-Range
  status:C      status C, empty body
  err:C         status C, JSON body {"error": "not_licensed", "message": ...}
  errtext:C     status C, a plain-text body
  same          302 to /moved/<path> on the same port
  cross         302 to /moved/<path> on the other port
  loop          302 to /moved/<path> on the same port (as the last mode: without end)
"""
import http.server
import json
import os
import socket
import sys
import threading
import time
import urllib.parse

ROOT = sys.argv[1] if len(sys.argv) > 1 else "."
PREFIXES = ("/api/licence/model-file/", "/moved/")
LOCK = threading.Lock()
SCRIPTS = {}
LOG = []
PORTS = []


def next_mode(path):
    with LOCK:
        queue = SCRIPTS.get(path)
        if not queue:
            return "ok"
        if len(queue) > 1:
            return queue.pop(0)
        return queue[0]


def file_path_of(url_path):
    for prefix in PREFIXES:
        at = url_path.find(prefix)
        if at >= 0:
            return url_path[at + len(prefix):]
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def port(self):
        return self.server.server_address[1]

    def other_port(self):
        return PORTS[1] if self.port() == PORTS[0] else PORTS[0]

    def answer(self, status, body=b"", headers=None, length=True):
        self.send_response(status)
        for k, v in (headers or {}).items():
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def drop(self):
        self.wfile.flush()
        self.close_connection = True
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", 0))
        body = self.rfile.read(length)
        if self.path == "/_script":
            with LOCK:
                for path, modes in json.loads(body).items():
                    SCRIPTS[path] = list(modes)
            self.answer(200, b"{}")
        elif self.path == "/_reset":
            with LOCK:
                SCRIPTS.clear()
                LOG.clear()
            self.answer(200, b"{}")
        else:
            self.answer(404)

    def do_GET(self):
        url = urllib.parse.urlparse(self.path)
        if url.path == "/_log":
            with LOCK:
                body = json.dumps(LOG).encode()
            self.answer(200, body)
            return
        path = file_path_of(url.path)
        if path is None:
            self.answer(404)
            return
        with LOCK:
            LOG.append({"port": self.port(), "path": url.path,
                        "authorization": self.headers.get("Authorization"),
                        "range": self.headers.get("Range")})
        mode, _, arg = next_mode(path).partition(":")
        try:
            with open(os.path.join(ROOT, path), "rb") as f:
                content = f.read()
        except OSError:
            content = None
        self.serve(mode, arg, path, content)

    def serve(self, mode, arg, path, content):
        if mode == "silent":
            time.sleep(float(arg))
            mode = "ok"
        if mode in ("same", "loop"):
            self.answer(302, headers={"Location": "/moved/" + path})
            return
        if mode == "cross":
            self.answer(302, headers={"Location": "http://127.0.0.1:%d/moved/%s" % (self.other_port(), path)})
            return
        if mode == "status":
            self.answer(int(arg))
            return
        if mode == "err":
            body = json.dumps({"error": "not_licensed",
                               "message": "this installation holds no licence for the file"}).encode()
            self.answer(int(arg), body, {"Content-Type": "application/json"})
            return
        if mode == "errtext":
            self.answer(int(arg), b"nope", {"Content-Type": "text/plain"})
            return
        if content is None:
            self.answer(404, b'{"error":"no_such_file","message":"no such model file"}')
            return
        size = len(content)
        if mode == "r416":
            self.answer(416, headers={"Content-Range": "bytes */%d" % size})
            return
        if mode == "r416bare":
            self.answer(416)
            return
        if mode == "endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            try:
                self.wfile.write(content)
                junk = b"z" * 65536
                for _ in range(4096):  # 256 MiB at the most, should a client never stop
                    self.wfile.write(junk)
            except OSError:
                pass
            return

        start, status, headers = 0, 200, {}
        rng = self.headers.get("Range")
        if rng and mode != "full" and rng.startswith("bytes=") and rng.endswith("-"):
            start = int(rng[len("bytes="):-1])
            if start >= size:
                self.answer(416, headers={"Content-Range": "bytes */%d" % size})
                return
            status = 206
            headers["Content-Range"] = "bytes %d-%d/%d" % (start, size - 1, size)
        body = content[start:]
        if mode == "wrong":
            body = bytes(b ^ 0x5A for b in body)
        if mode == "short":
            self.answer(status, body[:int(arg)], headers, length=False)
            return
        if mode in ("cut", "stall"):
            n, _, pause = arg.partition(":")
            self.send_response(status)
            for k, v in headers.items():
                self.send_header(k, v)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:int(n)])
            self.wfile.flush()
            if mode == "stall":
                time.sleep(float(pause))
            self.drop()
            return
        self.answer(status, body, headers)


def main():
    servers = [http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler) for _ in range(2)]
    for s in servers:
        s.daemon_threads = True
        PORTS.append(s.server_address[1])
    print("%d %d" % tuple(PORTS), flush=True)
    for s in servers[1:]:
        threading.Thread(target=s.serve_forever, daemon=True).start()
    servers[0].serve_forever()


if __name__ == "__main__":
    main()
