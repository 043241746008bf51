#!/usr/bin/env python3
"""The online programs' windows under Xvfb: renovo restarts from its private copy, asks the
(loopback) update service and shows its borderless dialogs at their sizes; galvent shows its
wizard and keeps the FTP password off its command line. Usage: windows_check.py BIN_DIR SOURCE_DIR"""
import os, shutil, subprocess, sys

from online_session import Session, wait_for

bin_dir, source_dir = sys.argv[1], sys.argv[2]
session = Session("tvr-online-", source_dir)
work, env = session.work, session.env


def window_size(name):
    out = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True, text=True).stdout
    for line in out.splitlines():
        if '"%s"' % name in line:
            parts = line.split()
            for p in parts:
                if "x" in p and "+" in p:
                    return p.split("+")[0]
    return None


try:
    session.start_xvfb()
    with open(os.path.join(work, "script.json"), "w") as f:
        f.write('{"/updateonline/index.php": {"body": "<a><STATE>1</STATE><VERSION>2.0</VERSION>'
                '<DOWNLOAD>https://127.0.0.1:1/p.bin</DOWNLOAD><UPDATEMSG>Faster.</UPDATEMSG></a>"}}')
    session.use_service(session.start_service(os.path.join(work, "script.json")))

    # The first run copies itself and ends; the copy checks and shows the offer.
    first = subprocess.run([os.path.join(bin_dir, "renovo"), "-V", "1.0.0.0", "-U", "/nonexistent/uninstall me",
                            "-P", "13", "-H", "7", "-ID", str(os.getpid())], env=env, timeout=30)
    assert first.returncode == 0, first.returncode
    size = wait_for("the offer", lambda: window_size("Online Upgrade"))
    assert size == "400x302", size
    # The copy runs from the private folder, whose file it removed as it started.
    assert session.private_programs(), "no copy runs from the private folder"
    copies = [n for n in os.listdir(session.private) if n.startswith("QVUpdate-")]
    assert not copies, copies
    request = open(os.path.join(work, "requests", "0001.txt"), "rb").read()
    assert b"productId=13&versionId=1.0.0.0" in request, request
    subprocess.run(["import", "-window", "root", os.path.join(work, "renovo-offer.png")], env=env)
    subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Online Upgrade", "windowfocus", "--sync", "key", "--clearmodifiers", "Return"], env=env)
    wait_for("the wizard", lambda: window_size("Online Upgrade") == "500x350")
    subprocess.run(["import", "-window", "root", os.path.join(work, "renovo.png")], env=env)

    # galvent: the password comes on standard input and stays off the command line.
    movie = os.path.join(work, "my show.swf")
    open(movie, "wb").write(b"FWS" + b"\0" * 100)
    thumb = os.path.join(work, "~~1.jpg")
    open(thumb, "wb").write(b"\xff\xd8\xff")
    params = os.path.join(work, "~~1 x.tmp")
    open(params, "w", newline="").write("W=320\r\nH=240\r\nP=%s\r\nM=%s\r\n" % (movie, thumb))
    galvent = session.start([os.path.join(bin_dir, "galvent"), "-H", "127.0.0.1", "-U", "albums", "-P", "-", "-F"] + params.split(" "),
                            stdin=subprocess.PIPE)
    galvent.stdin.write(b"top secret ftp\n")
    galvent.stdin.flush()
    size = wait_for("galvent", lambda: window_size("Albrisa"))
    assert size == "468x338", size
    assert not os.path.exists(params), "parameter file kept"
    cmdline = open("/proc/%d/cmdline" % galvent.pid, "rb").read()
    assert b"top secret" not in cmdline, cmdline
    subprocess.run(["import", "-window", "root", os.path.join(work, "galvent.png")], env=env)
    keep = os.environ.get("TAVRINO_TEST_OUTPUT")
    if keep:
        os.makedirs(keep, exist_ok=True)
        for name in ("renovo-offer.png", "renovo.png", "galvent.png"):
            shutil.copy(os.path.join(work, name), keep)
    print("windows ok")
finally:
    session.close()
