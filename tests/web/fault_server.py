#!/usr/bin/env python3
"""A static server for the page's loading tests that can fail on purpose. Usage: fault_server.py FOLDER
It prints "port N" once it listens on 127.0.0.1. Files are always sent whole with their length (never "not
modified"), unless a fault is set for them through GET /-/fault?file=NAME&kind=KIND (file=* for every file):
  missing  404 Not Found
  cut      the headers with the whole length, half of the body, then the connection is closed
  stall    the headers with the whole length, half of the body, then nothing until the client goes
  slow     the body at about 1 MB/s
  none     the file as it is
"""
import mimetypes
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

root = os.path.abspath(sys.argv[1])
faults = {}
lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/-/fault":
            q = dict(urllib.parse.parse_qsl(url.query))
            with lock:
                if q["file"] == "*":
                    faults.clear()
                faults[q["file"]] = q["kind"]
            return self.answer(200, b"ok\n", "text/plain")
        name = urllib.parse.unquote(url.path).lstrip("/") or "index.html"
        if name.endswith("/"):
            name += "index.html"
        path = os.path.abspath(os.path.join(root, name))
        if not path.startswith(root + os.sep) or not os.path.isfile(path):
            return self.answer(404, b"not found\n", "text/plain")
        with lock:
            kind = faults.get(os.path.basename(path), faults.get("*", "none"))
        if kind == "missing":
            return self.answer(404, b"not found\n", "text/plain")
        body = open(path, "rb").read()
        self.send_response(200)
        self.send_header("Content-Type", mimetypes.guess_type(path)[0] or "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        try:
            if kind in ("cut", "stall"):
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                if kind == "stall":
                    time.sleep(60)
                self.close_connection = True
                return
            step = 64 * 1024 if kind == "slow" else len(body) or 1
            for at in range(0, len(body), step):
                self.wfile.write(body[at : at + step])
                if kind == "slow":
                    self.wfile.flush()
                    time.sleep(step / 1e6)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def answer(self, status, body, kind):
        self.send_response(status)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(f"port {server.server_address[1]}", flush=True)
server.serve_forever()
