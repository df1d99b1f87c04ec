#!/usr/bin/env python3
"""Wall times of whole commands, measured side by side.

Each round runs every command once, in turn, so a change in the machine's
load touches them all alike; the figure is the median over the rounds.

    bench/runtimes.py [--rounds N] NAME=COMMAND ...

Run it pinned to one core (taskset -c 1 bench/runtimes.py ...). A command
runs through the shell, from the current folder. Beside the wall time it
shows the CPU time (user and system) of the command and its shell: a figure
that the disk's waits do not touch.
"""
import argparse
import os
import resource
import statistics
import subprocess
import time


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--rounds", type=int, default=21)
    parser.add_argument("commands", nargs="+", help="NAME=COMMAND")
    args = parser.parse_args()
    commands = [c.split("=", 1) for c in args.commands]
    times = {name: [] for name, _ in commands}
    cpu = {name: [] for name, _ in commands}
    for _ in range(args.rounds):
        for name, command in commands:
            used = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.perf_counter()
            subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL)
            times[name].append(time.perf_counter() - start)
            now = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu[name].append(now.ru_utime + now.ru_stime - used.ru_utime - used.ru_stime)
    width = max(len(name) for name in times)
    for name, values in times.items():
        values.sort()
        print(f"{name:<{width}}  median {statistics.median(values) * 1000:8.1f} ms"
              f"  (min {values[0] * 1000:.1f}, max {values[-1] * 1000:.1f}, {len(values)} runs)"
              f"  CPU {statistics.median(cpu[name]) * 1000:8.1f} ms")


if __name__ == "__main__":
    main()
