#!/usr/bin/env python3
"""A whole online update under Xvfb, run by a copy of renovo keyed with a test key (its PUBKEY
resource replaced with tavrino-resource): the offer is accepted with the keyboard, the package is
fetched from a loopback HTTPS service and verified, the main program (already gone) is asked to
close, the uninstaller it names does not exist (as on this platform) and is reported, and the
verified installer runs. The service's INFO text, full of markup, shows as plain text; no copy of
renovo stays in the private folder. Usage: update_check.py BIN_DIR SOURCE_DIR"""
import json, os, shutil, struct, subprocess, sys, time

from online_session import Session, poll, wait_for

bin_dir, source_dir = sys.argv[1], sys.argv[2]
session = Session("tvr-update-", source_dir)
work, env, private = session.work, session.env, session.private
# No desktop bus: the settings dialog's secret lookup fails at once.
env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + session.path("no-bus")
RED_INFO = '<font color="#ff0000" size="7">RESTART NOW</font><img src="/usr/share/pixmaps/debian-logo.png">'


def run(args):
    subprocess.run(args, env=env, check=True, capture_output=True)


def visible_window(name):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=env,
                         capture_output=True, text=True).stdout.split()
    return out[0] if out else None


def window_size(window):
    out = subprocess.run(["xwininfo", "-id", window], env=env, capture_output=True, text=True).stdout
    sizes = dict(line.strip().split(":", 1) for line in out.splitlines() if line.strip().startswith(("Width", "Height")))
    return "%sx%s" % (sizes.get("Width", "").strip(), sizes.get("Height", "").strip())


def press(window, key):
    subprocess.run(["xdotool", "windowfocus", "--sync", window, "key", "--clearmodifiers", key], env=env)


def red_pixels(picture):
    """The pixels of a picture that are clearly red (what the markup asks for)."""
    out = subprocess.run(["convert", picture, "-depth", "8", "-format", "%c", "histogram:info:-"],
                         capture_output=True, text=True, check=True).stdout
    red = 0
    for line in out.splitlines():
        count, _, rest = line.strip().partition(":")
        colour = rest.strip().split(")")[0].lstrip("(").split(",")
        r, g, b = (int(float(v)) for v in colour[:3])
        if r > 180 and g < 80 and b < 80:
            red += int(count)
    return red


def copies():
    return [n for n in os.listdir(private) if n.startswith("QVUpdate-")] if os.path.isdir(private) else []


try:
    session.start_xvfb()

    # The test key, and a package signed with it as releases are.
    run(["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1",
         "-out", os.path.join(work, "test.key")])
    run(["openssl", "pkey", "-in", os.path.join(work, "test.key"), "-pubout", "-out", os.path.join(work, "test.pub")])
    marker = os.path.join(work, "installed")
    installer = b"#!/bin/sh\necho \"$#\" > '%s'\n" % marker.encode()
    version = b"2.0"
    signed = installer + version + struct.pack("<I", len(version))
    with open(os.path.join(work, "signed"), "wb") as f:
        f.write(signed)
    run(["openssl", "dgst", "-sha256", "-sign", os.path.join(work, "test.key"), "-out", os.path.join(work, "sig"),
         os.path.join(work, "signed")])
    signature = open(os.path.join(work, "sig"), "rb").read()
    package = os.path.join(work, "Tavrino-2.0.run")
    with open(package, "wb") as f:
        f.write(signed + signature + struct.pack("<I", len(signature)) + b"TVS2")

    # The copy of the update program that trusts the test key.
    keyed = os.path.join(work, "bin", "renovo")
    os.makedirs(os.path.dirname(keyed))
    shutil.copy(os.path.join(bin_dir, "renovo"), keyed)
    run([os.path.join(bin_dir, "tavrino-resource"), "set", keyed, "PUBKEY", "1", "0", os.path.join(work, "test.pub")])

    script = os.path.join(work, "script.json")
    port = session.start_service(script)
    offer = ("<a><STATE>1</STATE><VERSION>2.0</VERSION><DOWNLOAD>https://127.0.0.1:%s/dl/Tavrino-2.0.run</DOWNLOAD>"
             "<UPDATEMSG>Faster.</UPDATEMSG><INFO></INFO></a>") % port
    offer = offer.replace("<INFO></INFO>", "<INFO>%s</INFO>" % RED_INFO.replace("&", "&amp;").replace("<", "&lt;"))
    with open(script, "w") as f:
        json.dump({"/updateonline/index.php": {"body": offer}, "/dl/Tavrino-2.0.run": {"body_file": package}}, f)
    session.use_service(port)

    # The main program has ended already: its process id names no process any more.
    gone = subprocess.Popen(["true"])
    gone.wait()
    first = subprocess.run([keyed, "-V", "1.0.0.0", "-U", os.path.join(work, "no such folder", "unins000.exe"),
                            "-P", "13", "-H", "7", "-ID", str(gone.pid)], env=env, timeout=30)
    assert first.returncode == 0, first.returncode

    dialog = wait_for("the offer", lambda: visible_window("Online Upgrade"))
    assert window_size(dialog) == "400x302", window_size(dialog)
    assert not copies(), "the running copy kept its file: %s" % copies()
    press(dialog, "Return")  # Upgrade Now
    wizard = wait_for("the wizard", lambda: (w := visible_window("Online Upgrade")) and window_size(w) == "500x350" and w)
    # "&Next >>": download and update. A window just shown may not take the key yet: press until
    # the download has been asked for.
    fetched = lambda: len(os.listdir(session.path("requests"))) >= 2
    wait_for("the download", lambda: press(wizard, "alt+n") or poll(fetched, 1))

    wait_for("the installer", lambda: os.path.exists(marker) and open(marker).read() == "0\n", 60)
    settings_file = os.path.join(env["XDG_CONFIG_HOME"], "tavrino", "Corvanta", "13")
    wait_for("the update's end", lambda: os.path.exists(settings_file) and "LastUpdate" in open(settings_file).read())
    # The update page then shows the service's INFO text: as plain text, so no red may appear
    # (markup would show at the next repaint; give it a moment to do so).
    shot = os.path.join(work, "renovo-update.png")
    deadline = time.time() + 1.5
    while time.time() < deadline:
        subprocess.run(["import", "-window", wizard, shot], env=env, check=True)
        assert red_pixels(shot) == 0, "the INFO text was shown as markup"
    requests = sorted(os.listdir(os.path.join(work, "requests")))
    assert len(requests) == 2, requests
    assert open(os.path.join(work, "requests", requests[1]), "rb").read().startswith(b"GET /dl/Tavrino-2.0.run "), requests
    keep = os.environ.get("TAVRINO_TEST_OUTPUT")
    if keep:
        os.makedirs(keep, exist_ok=True)
        shutil.copy(shot, keep)

    # The wizard stays open on the update page; once it is ended nothing of the program stays.
    for pid in session.private_programs():
        os.kill(pid, 15)
    wait_for("the copy to end", lambda: not session.private_programs())
    assert not copies(), copies()
    print("update ok")
finally:
    session.close()
