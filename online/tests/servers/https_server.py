#!/usr/bin/env python3
"""A scripted HTTPS (or HTTP) server for the online programs' tests, on 127.0.0.1 only.

Answers come from a JSON script read anew for each request: {"PATH": {"status": 200,
"body": "text" | "body_file": "path" | "stream_bytes": N, "content_length": N, "location": "url"}};
a PATH not in the script gets 404. A stream sends N zero bytes (the length announced only when
content_length is given) until the client hangs up. Each request is written to the log folder as one file, NNNN.txt: the
request line, the header lines, an empty line and the body. The chosen port is written to the port file once the server listens.
"""
import argparse, http.server, json, os, shutil, socketserver, ssl, sys, threading

parser = argparse.ArgumentParser()
parser.add_argument("--port-file", required=True)
parser.add_argument("--script", required=True)
parser.add_argument("--log", required=True)
parser.add_argument("--cert")
parser.add_argument("--key")
args = parser.parse_args()
log_lock = threading.Lock()
count = 0


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *unused):
        pass

    def record(self, body):
        global count
        text = f"{self.command} {self.path} {self.request_version}\n"
        text += "".join(f"{k}: {v}\n" for k, v in self.headers.items()) + "\n"
        with log_lock:
            count += 1
            name = os.path.join(args.log, "%04d.txt" % count)
            with open(name + ".tmp", "wb") as log:
                log.write(text.encode("latin-1") + body)
            os.rename(name + ".tmp", name)

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        with open(args.script) as f:
            script = json.load(f)
        route = script.get(self.path.split("?")[0])
        if route is None:
            self.send_error(404)
            return
        self.send_response(route.get("status", 200))
        if "location" in route:
            self.send_header("Location", route["location"])
        if "stream_bytes" in route:
            if "content_length" in route:
                self.send_header("Content-Length", str(route["content_length"]))
            self.end_headers()
            left, block = route["stream_bytes"], bytes(1 << 20)
            try:
                while left > 0:
                    self.wfile.write(block[:min(left, len(block))])
                    left -= len(block)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
                pass
            return
        if "body_file" in route:
            size = os.path.getsize(route["body_file"])
            self.send_header("Content-Length", str(route.get("content_length", size)))
            self.end_headers()
            with open(route["body_file"], "rb") as source:
                try:
                    shutil.copyfileobj(source, self.wfile, 1 << 20)
                except (BrokenPipeError, ConnectionResetError):
                    pass
            return
        data = route.get("body", "").encode("utf-8")
        self.send_header("Content-Length", str(route.get("content_length", len(data))))
        self.send_header("Content-Type", "text/xml")
        self.end_headers()
        try:
            self.wfile.write(data)
        except (BrokenPipeError, ConnectionResetError):
            pass

    do_GET = answer
    do_POST = answer


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that hangs up early (a cancelled download) is no error here


server = Server(("127.0.0.1", 0), Handler)
if args.cert:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(args.port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(args.port_file + ".tmp", args.port_file)
server.serve_forever()
