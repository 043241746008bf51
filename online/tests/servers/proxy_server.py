#!/usr/bin/env python3
"""An HTTP proxy on 127.0.0.1 that demands Basic authentication, for the online programs' tests.

CONNECT tunnels and absolute-URI requests are served once the Proxy-Authorization header
carries the expected user and password; otherwise the answer is 407. Each request is appended
to the log as one JSON line (method, target, authorised). The chosen port is written to the
port file once the proxy listens.
"""
import argparse, base64, http.client, http.server, json, os, select, socket, socketserver, threading

parser = argparse.ArgumentParser()
parser.add_argument("--port-file", required=True)
parser.add_argument("--log", required=True)
parser.add_argument("--user", required=True)
parser.add_argument("--password", required=True)
args = parser.parse_args()
expected = "Basic " + base64.b64encode(f"{args.user}:{args.password}".encode()).decode()
log_lock = threading.Lock()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *unused):
        pass

    def authorised(self):
        ok = self.headers.get("Proxy-Authorization") == expected
        with log_lock, open(args.log, "a") as log:
            log.write(json.dumps({"method": self.command, "target": self.path, "authorised": ok}) + "\n")
        if not ok:
            self.send_response(407)
            self.send_header("Proxy-Authenticate", 'Basic realm="test"')
            self.send_header("Content-Length", "0")
            self.end_headers()
        return ok

    def do_CONNECT(self):
        if not self.authorised():
            return
        host, port = self.path.rsplit(":", 1)
        if host not in ("127.0.0.1", "localhost"):
            self.send_error(403)
            return
        upstream = socket.create_connection((host, int(port)))
        self.send_response(200, "Connection established")
        self.end_headers()
        sockets = [self.connection, upstream]
        while True:
            readable, _, _ = select.select(sockets, [], [], 30)
            if not readable:
                break
            done = False
            for s in readable:
                data = s.recv(1 << 16)
                if not data:
                    done = True
                    break
                (upstream if s is self.connection else self.connection).sendall(data)
            if done:
                break
        upstream.close()

    def do_GET(self):
        if not self.authorised():
            return
        url = http.client.urlsplit(self.path)
        if url.hostname not in ("127.0.0.1", "localhost"):
            self.send_error(403)
            return
        upstream = http.client.HTTPConnection(url.hostname, url.port)
        upstream.request("GET", url.path or "/")
        answer = upstream.getresponse()
        self.send_response(answer.status)
        for k, v in answer.getheaders():
            self.send_header(k, v)
        self.end_headers()
        while chunk := answer.read(1 << 16):
            self.wfile.write(chunk)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that hangs up early (a cancelled download) is no error here


server = Server(("127.0.0.1", 0), Handler)
with open(args.port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(args.port_file + ".tmp", args.port_file)
server.serve_forever()
