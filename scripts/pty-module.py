#!/usr/bin/env python3
"""Plays a module at the far end of a pseudo-terminal for the Windows checks.

Prints the terminal's path (to be linked as Wine's COM port) on the first line,
then records every byte that arrives, with the time it came, in RECORD as lines
"<seconds since start> <hex bytes>", until it is stopped (SIGTERM) or TIMEOUT
seconds pass. The line speed the Windows side had set when the bytes came (B2400
for the modules) is written in RECORD.speed when the recording ends.
"""
import argparse
import os
import select
import signal
import sys
import termios
import time
import tty


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("record")
    parser.add_argument("--timeout", type=float, default=600)
    args = parser.parse_args()

    master, slave = os.openpty()
    tty.setraw(master)
    path = os.ttyname(slave)
    print(path, flush=True)

    names = {getattr(termios, n): n for n in dir(termios) if n.startswith("B") and n[1:].isdigit()}
    speeds = []  # the line's speed each time bytes came, when it changed

    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    start = time.monotonic()
    with open(args.record, "w", encoding="ascii") as out:
        while not stop and time.monotonic() - start < args.timeout:
            ready, _, _ = select.select([master], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(master, 4096)
            except OSError:
                continue
            out.write("%.4f %s\n" % (time.monotonic() - start, data.hex(" ")))
            out.flush()
            # Read while the sender still holds the port: closing it, Windows
            # puts the line's former settings back.
            speed = names.get(termios.tcgetattr(slave)[4], "?")
            if not speeds or speeds[-1] != speed:
                speeds.append(speed)
    with open(args.record + ".speed", "w", encoding="ascii") as out:
        out.write(" ".join(speeds or ["nothing came"]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
