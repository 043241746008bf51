#!/usr/bin/env python3
"""Opens a page in headless Chromium and saves a screenshot of it once a pixel shows a colour.

    browser_shot.py URL OUT.png WIDTH HEIGHT X Y R,G,B [SECONDS]

Talks to the browser over --remote-debugging-pipe (file descriptors 3 and 4, NUL-separated JSON),
so pages that finish loading before their content draws (a player made by a script) are caught:
a screenshot is taken every half second until the pixel at (X, Y) shows R,G,B (see shows()) or
SECONDS (default 60) have passed. Exit status 0 when the colour showed, 1 when not,
2 on a browser failure. The last screenshot is always written.
"""

import base64
import fcntl
import json
import os
import select
import subprocess
import sys
import time
import zlib


def png_pixel(data, x, y):
    """The RGB of one pixel of an 8-bit RGB or RGBA PNG, without a PNG library."""
    pos, width, colour_type, idat = 8, 0, 0, b""
    while pos < len(data):
        length = int.from_bytes(data[pos:pos + 4], "big")
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width = int.from_bytes(body[0:4], "big")
            colour_type = body[9]
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    channels = {2: 3, 6: 4}[colour_type]
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for row in range(y + 1):
        start = row * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                best = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                line[i] = (line[i] + best) & 255
        rows.append(line)
        previous = line
    return tuple(rows[y][x * channels:x * channels + 3])


def shows(pixel, want):
    """True when each channel is high (60 or more) where the wanted one is, and low (under 30)
    where it is not: a player may dim its picture under an overlay."""
    return all(have >= 60 if wanted >= 128 else have < 30 for have, wanted in zip(pixel, want))


class Browser:
    def __init__(self, width, height):
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        # The browser reads commands on fd 3 and writes answers on fd 4; the child's ends are
        # first moved above both so that placing one cannot overwrite the other.
        child_in = fcntl.fcntl(to_browser_r, fcntl.F_DUPFD, 10)
        child_out = fcntl.fcntl(from_browser_w, fcntl.F_DUPFD, 10)
        os.close(to_browser_r)
        os.close(from_browser_w)

        def place_pipes():
            os.dup2(child_in, 3)
            os.dup2(child_out, 4)

        # BROWSER_SHOT_AUTOPLAY=1: the page may play sound without a click, as a visitor who
        # allowed it sees it (no unmute notice over the movie).
        autoplay = ["--autoplay-policy=no-user-gesture-required"] if os.environ.get("BROWSER_SHOT_AUTOPLAY") else []
        self.process = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--hide-scrollbars", *autoplay,
             "--remote-debugging-pipe", f"--window-size={width},{height}", "about:blank"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=None if os.environ.get("BROWSER_SHOT_LOG") else subprocess.DEVNULL,
            pass_fds=(3, 4), preexec_fn=place_pipes)
        os.close(child_in)
        os.close(child_out)
        self.buffer = b""
        self.next_id = 0

    def call(self, method, params=None, session=None, deadline=30):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            while b"\0" not in self.buffer:
                if not select.select([self.from_browser], [], [], max(0.0, end - time.monotonic()))[0]:
                    raise RuntimeError(f"{method}: no answer")
                chunk = os.read(self.from_browser, 1 << 20)
                if not chunk:
                    raise RuntimeError("the browser ended")
                self.buffer += chunk
            line, self.buffer = self.buffer.split(b"\0", 1)
            answer = json.loads(line)
            if answer.get("id") == self.next_id:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})
        raise RuntimeError(f"{method}: no answer")

    def close(self):
        try:
            self.call("Browser.close", deadline=5)
        except (RuntimeError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def main():
    if len(sys.argv) not in (8, 9):
        print(__doc__, file=sys.stderr)
        return 2
    url, out = sys.argv[1], sys.argv[2]
    width, height, x, y = (int(v) for v in sys.argv[3:7])
    want = tuple(int(v) for v in sys.argv[7].split(","))
    seconds = float(sys.argv[8]) if len(sys.argv) == 9 else 60.0
    browser = Browser(width, height)
    try:
        target = browser.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        session = browser.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        browser.call("Page.navigate", {"url": url}, session)
        end = time.monotonic() + seconds
        while True:
            try:
                shot = base64.b64decode(browser.call("Page.captureScreenshot", {"format": "png"}, session)["data"])
            except RuntimeError as error:
                # While a navigation swaps the page's process there is no page to capture.
                if "Not attached" not in str(error) or time.monotonic() >= end:
                    raise
                time.sleep(0.5)
                continue
            with open(out, "wb") as file:
                file.write(shot)
            pixel = png_pixel(shot, x, y)
            if shows(pixel, want):
                return 0
            if time.monotonic() >= end:
                print(f"the pixel at ({x}, {y}) is {pixel}", file=sys.stderr)
                return 1
            time.sleep(0.5)
    except (RuntimeError, OSError, KeyError) as error:
        print(f"browser: {error}", file=sys.stderr)
        return 2
    finally:
        browser.close()


if __name__ == "__main__":
    sys.exit(main())
