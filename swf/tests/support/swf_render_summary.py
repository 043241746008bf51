#!/usr/bin/python3
"""Runs swf-render on one movie and prints its JSON report as lines a C++ test can read.

Usage: swf_render_summary.py SWF_RENDER IN.swf OUT.png [swf-render options...]

Lines: "exit N", "status WORD", "loaded true|false", "version N", "frames N", then one
"trace TEXT" per trace() line, "probe X,Y RRGGBB" per --probe, "log LEVEL MESSAGE" per Ruffle log
line and "panic TEXT" when the player showed its error screen. Always exits 0 once swf-render ran.
"""

import json
import subprocess
import sys


def main(argv):
    tool, movie, png = argv[1], argv[2], argv[3]
    run = subprocess.run([tool, movie, png] + argv[4:], capture_output=True, text=True)
    print("exit %d" % run.returncode)
    try:
        report = json.loads(run.stdout)
    except ValueError:
        for line in (run.stderr or run.stdout).splitlines()[-5:]:
            print("log HARNESS %s" % line)
        return 0
    meta = report.get("metadata") or {}
    print("status %s" % report.get("status"))
    print("loaded %s" % ("true" if report.get("loaded") else "false"))
    print("version %s" % meta.get("swfVersion"))
    print("frames %s" % meta.get("numFrames"))
    for line in report.get("trace") or []:
        print("trace %s" % str(line).replace("\n", "\\n"))
    for probe in report.get("probes") or []:
        print("probe %d,%d %s" % (probe["x"], probe["y"], str(probe.get("hex", "")).lstrip("#").upper()))
    for entry in report.get("ruffleLog") or []:
        print("log %s %s" % (entry.get("level"), str(entry.get("message")).replace("\n", " ")))
    panic = report.get("panic")
    if panic:
        print("panic %s" % json.dumps(panic))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
