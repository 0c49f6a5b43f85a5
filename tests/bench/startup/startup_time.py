#!/usr/bin/env python3
"""Process start to first frame of the client, under Xvfb with real OpenGL (llvmpipe).

Usage: startup_time.py PATH/TO/OrvexProxy [runs]
Run it inside an X server, e.g.: xvfb-run -a -s "-screen 0 1280x1024x24" startup_time.py build/run/OrvexProxy
Prints every run and the median, measured from the spawn of the process to the line it prints after its
first frame was swapped on screen.
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def one_run(exe):
    with tempfile.TemporaryDirectory() as home:
        # A runtime directory of its own: a client the developer has open would otherwise take
        # each measured launch for a second one and answer it instead.
        os.mkdir(home + "/run", 0o700)
        env = dict(os.environ, ORVEX_EXIT_AFTER_FIRST_FRAME="1", HOME=home, XDG_CONFIG_HOME=home + "/config",
                   XDG_RUNTIME_DIR=home + "/run")
        env.pop("QT_QPA_PLATFORM", None)
        start = time.perf_counter()
        proc = subprocess.Popen([exe], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
        elapsed = None
        for line in proc.stderr:
            if "first frame after" in line:
                elapsed = (time.perf_counter() - start) * 1000.0
        proc.wait(timeout=60)
        if elapsed is None:
            raise SystemExit("the client drew no frame")
        return elapsed


def main():
    exe = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    one_run(exe)  # warm the page cache and the shader cache
    times = [one_run(exe) for _ in range(runs)]
    for i, t in enumerate(times, 1):
        print(f"run {i}: {t:.1f} ms")
    print(f"median start to first frame: {statistics.median(times):.1f} ms over {runs} runs")


if __name__ == "__main__":
    main()
