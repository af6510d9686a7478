#!/usr/bin/env python3
"""A loopback stand-in for the quotation-dispatch side of the maker's service:
jobs with their pack files, quotes and message threads, and the vendor
directory. Listens on 127.0.0.1 only; prints its port on the first line.

Service paths (every request is logged):
  POST /api/licence/jobs                   create (idempotent on client_ref) -> 201 {job, deduplicated}
  POST /api/licence/jobs/{id}/pack-file?q  the PDF bytes -> 200 {job, pack_file, deduplicated}
  GET  /api/licence/jobs?q                 -> {jobs}
  GET  /api/licence/jobs/{id}?q            -> {job, messages}
  POST /api/licence/jobs/{id}/messages     {body} -> 201 {message}, sender "label"
  POST /api/licence/vendor-directory       -> {vendors}

Control paths:
  POST /control/script     {"create"|"upload"|"list"|"thread"|"message"|"directory": [step...]}
                           added to that endpoint's queue; each request takes the next step:
                           {"status": n, "json": v} or {"status": n, "body": text}: that answer;
                           {"stall_ms": n}: wait, then answer as usual;
                           {"check_then_insert_ms": n} (create only): look for the client_ref,
                           wait, then insert without looking again, as a service that checks
                           then inserts does;
                           {"redirect": url}: 302 to it; {"drop": true}: close without answering
  POST /control/directory  {"vendors": [...]}
  POST /control/job        {"id", "status"?, "quote"?}: the vendor moves its job
  POST /control/vendor-message {"job_id", "body"}
  GET  /control/jobs       {"jobs": [...]}: every job the service holds
  GET  /control/log        {"requests": [{"method", "path", "query", "body"?, "bytes"?, "sha256"?,
                           "content_type"}]}
  POST /control/credentials {"token"?, "licence_key"?}: from now on every service request must
                           carry exactly these (JSON bodies as members, the others in the query),
                           else 401 {"error": "unauthorized"}; {} requires nothing again
  POST /control/reset      no jobs, no directory, no credentials, empty script and log"""
import hashlib
import http.server
import json
import re
import threading
import time
import urllib.parse

lock = threading.Lock()


def empty_state():
    return {"jobs": {}, "next_job": 101, "next_message": 1, "messages": {}, "directory": [],
            "script": {}, "log": [], "credentials": {}}


state = empty_state()

NOW = "2026-02-01 09:00:00"


def job_reply(job):
    return dict(job)


class Drop(Exception):
    pass


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, value=None, raw=None, extra=None):
        body = raw.encode() if raw is not None else (
            json.dumps(value).encode() if value is not None else b"")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        for k, v in (extra or {}).items():
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def read_body(self):
        length = int(self.headers.get("Content-Length", 0))
        return self.rfile.read(length) if length else b""

    # The scripted step for an endpoint: True when it answered the request.
    def scripted(self, endpoint):
        with lock:
            queue = state["script"].get(endpoint, [])
            step = queue.pop(0) if queue else None
        if step is None:
            return False
        if "stall_ms" in step:
            time.sleep(step["stall_ms"] / 1000)
            return False
        if "check_then_insert_ms" in step:
            self.insert_after_ms = step["check_then_insert_ms"]
            return False
        if "redirect" in step:
            self.answer(302, raw="", extra={"Location": step["redirect"]})
            return True
        if step.get("drop"):
            raise Drop()
        if "json" in step:
            self.answer(step.get("status", 200), step["json"])
        else:
            self.answer(step.get("status", 200), raw=step.get("body", ""))
        return True

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except Drop:
            self.close_connection = True

    def control(self, path, raw):
        global state
        body = json.loads(raw) if raw else {}
        with lock:
            if path == "/control/script":
                for key, steps in body.items():
                    state["script"].setdefault(key, []).extend(steps)
            elif path == "/control/credentials":
                state["credentials"] = body
            elif path == "/control/directory":
                state["directory"] = body["vendors"]
            elif path == "/control/job":
                job = state["jobs"][str(body["id"])]
                for key in ("status", "quote"):
                    if key in body:
                        job[key] = body[key]
                job["updated_at"] = NOW
            elif path == "/control/vendor-message":
                self.add_message(body["job_id"], "vendor", body["body"])
            elif path == "/control/reset":
                state = empty_state()
            elif path == "/control/log":
                return self.answer(200, {"requests": state["log"]})
            elif path == "/control/jobs":
                return self.answer(200, {"jobs": list(state["jobs"].values())})
            else:
                return self.answer(404, raw="")
        self.answer(200, {})

    # The JSON requests carry the credentials as body members, the others in the query.
    @staticmethod
    def carries(wanted, query, body):
        if isinstance(body, dict):
            sent = {k: body[k] for k in ("token", "licence_key") if k in body}
        else:
            sent = dict(urllib.parse.parse_qsl(query))
        return sent == wanted

    def add_message(self, job_id, sender, text):
        message = {"id": state["next_message"], "job_id": int(job_id), "sender": sender,
                   "body": text, "created_at": NOW}
        state["next_message"] += 1
        state["messages"].setdefault(str(job_id), []).append(message)
        return message

    def route(self):
        url = urllib.parse.urlsplit(self.path)
        raw = b"" if self.command == "GET" else self.read_body()
        if url.path.startswith("/control/"):
            return self.control(url.path, raw)
        entry = {"method": self.command, "path": url.path, "query": url.query,
                 "content_type": self.headers.get("Content-Type")}
        ctype = self.headers.get("Content-Type") or ""
        if raw and ctype.startswith("application/json"):
            entry["body"] = json.loads(raw)
        elif raw:
            entry["bytes"] = len(raw)
            entry["sha256"] = hashlib.sha256(raw).hexdigest()
        with lock:
            state["log"].append(entry)
            wanted = dict(state["credentials"])
        if wanted and not self.carries(wanted, url.query, entry.get("body")):
            return self.answer(401, {"error": "unauthorized",
                                     "message": "the credentials are missing or wrong"})
        jobs_path = re.fullmatch(r"/api/licence/jobs(?:/([^/]+)(/pack-file|/messages)?)?", url.path)
        if url.path == "/api/licence/vendor-directory" and self.command == "POST":
            if not self.scripted("directory"):
                with lock:
                    self.answer(200, {"vendors": state["directory"]})
            return
        if not jobs_path:
            return self.answer(404, raw="")
        job_id, tail = jobs_path.group(1), jobs_path.group(2)
        if job_id is None:
            if self.command == "POST":
                if not self.scripted("create"):
                    self.create(json.loads(raw))
            elif not self.scripted("list"):
                with lock:
                    self.answer(200, {"jobs": [job_reply(j) for j in state["jobs"].values()]})
            return
        job_id = urllib.parse.unquote(job_id)
        endpoint = {"/pack-file": "upload", "/messages": "message", None: "thread"}[tail]
        if self.scripted(endpoint):
            return
        with lock:
            job = state["jobs"].get(job_id)
            if job is None:
                return self.answer(404, {"error": "job_not_found", "message": "no such job"})
            if endpoint == "upload":
                fact = {"sha256": hashlib.sha256(raw).hexdigest(), "bytes": len(raw)}
                deduplicated = job.get("pack_file") == fact
                job["pack_file"], job["has_pack_file"] = fact, True
                self.answer(200, {"job": job_reply(job), "pack_file": fact,
                                  "deduplicated": deduplicated})
            elif endpoint == "message":
                message = self.add_message(job_id, "label", json.loads(raw)["body"])
                self.answer(201, {"message": message})
            else:
                self.answer(200, {"job": job_reply(job),
                                  "messages": state["messages"].get(job_id, [])})

    def create(self, body):
        wait_ms, self.insert_after_ms = getattr(self, "insert_after_ms", 0), 0
        with lock:
            known = next((j for j in state["jobs"].values()
                          if j.get("client_ref") == body.get("client_ref")), None)
            if known is not None or not wait_ms:
                return self.answer_created(known, body)
        # A service that checks, then inserts: another create may pass the check meanwhile.
        time.sleep(wait_ms / 1000)
        with lock:
            self.answer_created(None, body)

    # Under the lock: the known job of the client_ref, or a new one.
    def answer_created(self, known, body):
        if known is not None:
            return self.answer(200, {"job": job_reply(known), "deduplicated": True})
        vendor = next((v for v in state["directory"] if v.get("id") == body.get("vendor_id")), {})
        job = {"id": state["next_job"], "kind": body["kind"], "ref": body["ref"],
               "details": body["details"], "status": "Sent",
               "vendor_application_id": body["vendor_id"],
               "vendor_business_name": vendor.get("business_name", ""),
               "vendor_type": vendor.get("type", ""), "customer_brand_name": "Loomaris",
               "client_ref": body["client_ref"], "has_pack_file": False,
               "created_at": NOW, "updated_at": NOW}
        state["jobs"][str(job["id"])] = job
        state["next_job"] += 1
        self.answer(201, {"job": job_reply(job), "deduplicated": False})

    do_GET = route
    do_POST = route


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
