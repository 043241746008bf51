#!/usr/bin/env python3
"""Evaluates a JavaScript expression in the web pages of a running program's Qt WebEngine.

    page_eval.py PORT EXPRESSION

The program must run with QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:PORT, which opens Chromium's
DevTools server on that loopback port. Every target of type "page" is asked to evaluate the
expression (Runtime.evaluate, result by value) over the DevTools WebSocket; the values are
printed as one JSON list, one entry per page. Exit status 0 on success, 2 when the server, a
page or the expression failed (the reason on standard error).

Uses the standard library only: a minimal WebSocket client (RFC 6455, masked text frames out,
plain frames in) is enough for one request and its answer.
"""

import base64
import json
import os
import socket
import struct
import sys
import urllib.parse
import urllib.request


class PageSocket:
    def __init__(self, url, timeout=10):
        parts = urllib.parse.urlsplit(url)
        self.sock = socket.create_connection((parts.hostname, parts.port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        request = (f"GET {parts.path} HTTP/1.1\r\nHost: {parts.hostname}:{parts.port}\r\n"
                   f"Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                   "Sec-WebSocket-Version: 13\r\n\r\n")
        self.sock.sendall(request.encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise RuntimeError("the DevTools server closed the connection")
            head += chunk
        head, self.buffer = head.split(b"\r\n\r\n", 1)
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise RuntimeError("the DevTools server refused the WebSocket: " + head.split(b"\r\n", 1)[0].decode())

    def send(self, text):
        payload = text.encode()
        header = bytes([0x81])  # one whole text frame
        if len(payload) < 126:
            header += bytes([0x80 | len(payload)])
        elif len(payload) < 1 << 16:
            header += bytes([0x80 | 126]) + struct.pack(">H", len(payload))
        else:
            header += bytes([0x80 | 127]) + struct.pack(">Q", len(payload))
        mask = os.urandom(4)
        self.sock.sendall(header + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(1 << 16)
            if not chunk:
                raise RuntimeError("the DevTools server closed the connection")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def receive(self):
        """One whole message (continuation frames joined); control frames are skipped."""
        message = b""
        while True:
            first, second = self.read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self.read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self.read(8))[0]
            mask = self.read(4) if second & 0x80 else None
            payload = self.read(length)
            if mask:
                payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
            opcode = first & 0x0F
            if opcode == 8:
                raise RuntimeError("the page closed the connection")
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return message.decode()

    def close(self):
        self.sock.close()


def evaluate(url, expression):
    page = PageSocket(url)
    try:
        page.send(json.dumps({"id": 1, "method": "Runtime.evaluate",
                              "params": {"expression": expression, "returnByValue": True}}))
        while True:
            answer = json.loads(page.receive())
            if answer.get("id") != 1:
                continue
            if "error" in answer:
                raise RuntimeError(f"Runtime.evaluate: {answer['error']}")
            result = answer["result"]
            if "exceptionDetails" in result:
                raise RuntimeError(f"the expression failed: {result['exceptionDetails'].get('text')}")
            return result["result"].get("value")
    finally:
        page.close()


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    port, expression = int(sys.argv[1]), sys.argv[2]
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as answer:
            targets = json.load(answer)
        values = [evaluate(target["webSocketDebuggerUrl"], expression)
                  for target in targets if target.get("type") == "page" and "webSocketDebuggerUrl" in target]
    except (OSError, RuntimeError, ValueError, KeyError) as error:
        print(f"page_eval: {error}", file=sys.stderr)
        return 2
    print(json.dumps(values))
    return 0


if __name__ == "__main__":
    sys.exit(main())
