"""What the online programs' checks under Xvfb share: a work folder with private settings and
temporary folders, the processes started (ended with the session), Xvfb, the loopback HTTPS
service with its certificate, and waiting with a deadline."""
import os, shutil, subprocess, sys, tempfile, time


def poll(check, seconds):
    """Polls check until it gives a true value, which is returned; None after seconds."""
    deadline = time.time() + seconds
    while time.time() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.1)
    return None


def wait_for(what, check, seconds=30):
    """As poll, but a timeout ends the check."""
    value = poll(check, seconds)
    if not value:
        raise SystemExit("timed out waiting for " + what)
    return value


class Session:
    def __init__(self, prefix, source_dir):
        self.source_dir = source_dir
        self.work = tempfile.mkdtemp(prefix=prefix)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.path("run"), XDG_CONFIG_HOME=self.path("config"),
                        TAVRINO_HOME=self.path("home"), QT_QPA_PLATFORM="xcb")
        for name in ("http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY"):
            self.env.pop(name, None)
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700)
        os.makedirs(self.path("config", "tavrino"))
        self.private = self.path("run", "tavrino")
        self.children = []

    def path(self, *names):
        return os.path.join(self.work, *names)

    def start(self, args, **kwargs):
        p = subprocess.Popen(args, env=self.env, **kwargs)
        self.children.append(p)
        return p

    def start_xvfb(self):
        read, write = os.pipe()
        self.start(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24"], pass_fds=[write])
        os.close(write)
        self.env["DISPLAY"] = ":" + os.read(read, 16).decode().strip()

    def start_service(self, script):
        """The HTTPS service on loopback, answering from the JSON script file; returns its port."""
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                        "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", self.path("k.pem"), "-out", self.path("c.pem")], check=True, capture_output=True)
        os.makedirs(self.path("requests"))
        self.start([sys.executable, os.path.join(self.source_dir, "online/tests/servers/https_server.py"), "--port-file",
                    self.path("port"), "--script", script, "--log", self.path("requests"),
                    "--cert", self.path("c.pem"), "--key", self.path("k.pem")])
        return wait_for("the service", lambda: os.path.exists(self.path("port")) and open(self.path("port")).read())

    def use_service(self, port):
        """Points the online programs at the service, trusting its certificate."""
        with open(self.path("config", "tavrino", "Online"), "w") as f:
            f.write("UpdateService=https://127.0.0.1:%s\nCaFile=%s\n" % (port, self.path("c.pem")))

    def private_programs(self):
        """The processes that run a program file from the private temporary folder (the update
        program's copy, which is no child of ours)."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.readlink("/proc/%s/exe" % pid).startswith(self.private):
                    found.append(int(pid))
            except OSError:
                pass
        return found

    def close(self):
        for p in reversed(self.children):
            p.terminate()
        for pid in self.private_programs():
            try:
                os.kill(pid, 15)
            except OSError:
                pass
        for p in self.children:
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
        shutil.rmtree(self.work, ignore_errors=True)
