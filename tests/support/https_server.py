#!/usr/bin/env python3
"""An HTTPS test server on 127.0.0.1 for the HTTP client's tests (never any other address).

    https_server.py FOLDER NAME=CERT,KEY [NAME=CERT,KEY ...]

Serves one ephemeral port a certificate and writes FOLDER/ports.json ({name: port}) once all listen. Each request
is answered from FOLDER/scenario.json, read anew every time:
    {"status": 200, "headers": [["Name", "value"], ...], "body_size": n | "body": "text",
     "pieces": 1, "silent": false, "gate": false}
"silent" reads the request and then holds the connection without a word; "gate" holds the answer until the file
FOLDER/gate-open exists (at most a minute), so that a test knows its request is in flight while it acts. Each
request is recorded before the answer: FOLDER/request-N.head (request line and header lines as received) and
FOLDER/request-N.body.
"""
import http.server
import json
import os
import ssl
import sys
import threading
import time

FOLDER = sys.argv[1]
COUNTER = {"next": 0}
LOCK = threading.Lock()


def write_atomically(path, data):
    temporary = path + ".tmp"
    with open(temporary, "wb") as file:
        file.write(data)
    os.replace(temporary, path)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *_):
        pass

    def do_POST(self):
        lengths = self.headers.get_all("Content-Length") or []
        size = int(lengths[0]) if len(lengths) == 1 else 0
        body = self.rfile.read(size) if size > 0 else b""
        with LOCK:
            number = COUNTER["next"]
            COUNTER["next"] += 1
        head = self.requestline + "\r\n" + "".join("%s: %s\r\n" % item for item in self.headers.items())
        write_atomically(os.path.join(FOLDER, "request-%d.body" % number), body)
        write_atomically(os.path.join(FOLDER, "request-%d.head" % number), head.encode("latin-1"))
        with open(os.path.join(FOLDER, "scenario.json")) as file:
            scenario = json.load(file)
        if scenario.get("silent"):
            time.sleep(3600)
            return
        gate = os.path.join(FOLDER, "gate-open")
        deadline = time.monotonic() + 60
        while scenario.get("gate") and not os.path.exists(gate) and time.monotonic() < deadline:
            time.sleep(0.01)
        if "body" in scenario:
            payload = scenario["body"].encode("latin-1")
        else:
            payload = bytes((i * 7 + 3) % 256 for i in range(scenario.get("body_size", 0)))
        out = "HTTP/1.0 %d Test\r\n" % scenario.get("status", 200)
        for name, value in scenario.get("headers", []):
            out += "%s: %s\r\n" % (name, value)
        out += "Content-Length: %d\r\n\r\n" % len(payload)
        self.wfile.write(out.encode("latin-1"))
        self.wfile.flush()
        pieces = max(1, scenario.get("pieces", 1))
        step = (len(payload) + pieces - 1) // pieces if payload else 0
        for start in range(0, len(payload), max(1, step)):
            self.wfile.write(payload[start:start + step])
            self.wfile.flush()
            time.sleep(0.01)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    ports = {}
    servers = []
    for argument in sys.argv[2:]:
        name, files = argument.split("=", 1)
        certificate, key = files.split(",", 1)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        server = Server(("127.0.0.1", 0), Handler)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        ports[name] = server.server_address[1]
        servers.append(server)
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    write_atomically(os.path.join(FOLDER, "ports.json"), json.dumps(ports).encode())
    threading.Event().wait()


if __name__ == "__main__":
    main()
