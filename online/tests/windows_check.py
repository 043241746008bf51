#!/usr/bin/env python3
"""The online programs' windows under Xvfb: renovo restarts from its private copy, asks the
(loopback) update service and shows its borderless dialogs at their sizes; galvent shows its
wizard and keeps the FTP password off its command line. Usage: windows_check.py BIN_DIR SOURCE_DIR"""
import os, shutil, subprocess, sys, tempfile, time

bin_dir, source_dir = sys.argv[1], sys.argv[2]
work = tempfile.mkdtemp(prefix="tvr-online-")
env = dict(os.environ, XDG_RUNTIME_DIR=os.path.join(work, "run"), XDG_CONFIG_HOME=os.path.join(work, "config"),
           TAVRINO_HOME=os.path.join(work, "home"), QT_QPA_PLATFORM="xcb")
env.pop("http_proxy", None); env.pop("https_proxy", None)
os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
os.makedirs(os.path.join(env["XDG_CONFIG_HOME"], "tavrino"))
children = []


def start(args, **kwargs):
    p = subprocess.Popen(args, env=env, **kwargs)
    children.append(p)
    return p


def wait_for(what, check, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    raise SystemExit("timed out waiting for " + what)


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
    read, write = os.pipe()
    xvfb = start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24"], pass_fds=[write])
    os.close(write)
    display = os.read(read, 16).decode().strip()
    env["DISPLAY"] = ":" + display

    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", os.path.join(work, "k.pem"), "-out", os.path.join(work, "c.pem")],
                   check=True, capture_output=True)
    os.makedirs(os.path.join(work, "requests"))
    with open(os.path.join(work, "script.json"), "w") as f:
        f.write('{"/updateonline/index.php": {"body": "<a><STATE>1</STATE><VERSION>2.0</VERSION>'
                '<DOWNLOAD>https://127.0.0.1:1/p.bin</DOWNLOAD><UPDATEMSG>Faster.</UPDATEMSG></a>"}}')
    start([sys.executable, os.path.join(source_dir, "online/tests/servers/https_server.py"), "--port-file",
           os.path.join(work, "port"), "--script", os.path.join(work, "script.json"), "--log",
           os.path.join(work, "requests"), "--cert", os.path.join(work, "c.pem"), "--key", os.path.join(work, "k.pem")])
    port = wait_for("the service", lambda: os.path.exists(os.path.join(work, "port")) and open(os.path.join(work, "port")).read())
    with open(os.path.join(env["XDG_CONFIG_HOME"], "tavrino", "Online"), "w") as f:
        f.write("UpdateService=https://127.0.0.1:%s\nCaFile=%s\n" % (port, os.path.join(work, "c.pem")))

    # The first run copies itself and ends; the copy checks and shows the offer.
    first = subprocess.run([os.path.join(bin_dir, "renovo"), "-V", "1.0.0.0", "-U", "/nonexistent/uninstall me",
                            "-P", "13", "-H", "7", "-ID", str(os.getpid())], env=env, timeout=30)
    assert first.returncode == 0, first.returncode
    size = wait_for("the offer", lambda: window_size("Online Upgrade"))
    assert size == "400x302", size
    # The copy runs from the private folder, whose file it removed as it started.
    copies = [n for n in os.listdir(os.path.join(env["XDG_RUNTIME_DIR"], "tavrino")) if n.startswith("QVUpdate-")]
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
    galvent = start([os.path.join(bin_dir, "galvent"), "-H", "127.0.0.1", "-U", "albums", "-P", "-", "-F"] + params.split(" "),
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
    for p in reversed(children):
        p.terminate()
    # The update program's copy is no child of ours: end it by its id, found from its program file.
    private = os.path.join(env["XDG_RUNTIME_DIR"], "tavrino")
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.readlink("/proc/%s/exe" % pid).startswith(private):
                os.kill(int(pid), 15)
        except OSError:
            pass
    for p in children:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
    shutil.rmtree(work, ignore_errors=True)
