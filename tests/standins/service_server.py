#!/usr/bin/env python3
"""A loopback HTTP server standing in for the maker's service in the transport
tests. Prints its port on the first line of standard output."""
import http.server
import json
import sys
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body=b"", content_type="application/json", extra=None):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def route(self):
        url = urllib.parse.urlparse(self.path)
        q = dict(urllib.parse.parse_qsl(url.query))
        if url.path == "/ok":
            self.send(200, b'{"fine":true}')
        elif url.path == "/echo":
            length = int(self.headers.get("Content-Length", 0))
            body = self.rfile.read(length).decode()
            self.send(200, json.dumps({"type": self.headers.get("Content-Type"), "body": body}).encode())
        elif url.path == "/size":
            self.send(int(q.get("status", 200)), b"x" * int(q["n"]), "text/plain")
        elif url.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"partial")
            self.wfile.flush()
            time.sleep(float(q.get("s", 3)))
        elif url.path == "/redirect":
            self.send(302, b"", extra={"Location": q["to"]})
        elif url.path == "/err":
            self.send(404, b'{"error":"vendor_not_found","message":"no such vendor"}')
        elif url.path == "/html":
            self.send(500, b"<html>oops</html>", "text/html")
        else:
            self.send(404, b"")

    do_GET = route
    do_POST = route
    do_HEAD = route


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
