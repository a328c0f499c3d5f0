#!/usr/bin/env python3
"""Whole-process benchmark: dorrivane against the floor (bench/floor.c).

The floor makes exactly the write calls of the report and nothing else, so
the ratio of the two wall times is what the run time costs on top of the
unavoidable: the process start and two writes per line.

For each case it first checks that both programs write the same bytes, then
runs them alternately (A B, B A, ...) with standard output on /dev/null and
on a pipe that this script drains, and prints:
  - the median of the paired wall-time ratios, per sink;
  - instructions of a whole run (callgrind, deterministic);
  - write calls (strace -f -c);
  - peak resident memory (ru_maxrss of the child, through bench/peak_rss.c,
    since a child of this script would start from the script's own size).

Standard tools only: Python 3, valgrind, strace, and the two small C programs
of bench/ (bench/run builds them).
"""

import argparse
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

COMMAND_NAME = "prog"  # word 0 of both programs, so their bytes can match
ENVIRONMENT = {}  # an empty environment leaves the most room for arguments

WALL_RATIO_LIMIT = 1.10
RSS_SLACK_KIB = 512
RSS_PER_ARGUMENT_BYTE = 1.5
LINEARITY_TOLERANCE = 0.25  # per-argument cost may differ this much between 1,000 and 100,000


def short_words(count):
    return [f"w{i}" for i in range(count)]


def long_word(size):
    alphabet = "abcdefghijklmnopqrstuvwxyz0123456789 \"\\'-_.,;:!?"
    return (alphabet * (size // len(alphabet) + 1))[:size]


# (name, arguments, rounds as a share of --rounds)
CASES = [
    ("0 arguments", [], 1.0),
    ("10 arguments", short_words(10), 1.0),
    ("1,000 arguments", short_words(1000), 0.5),
    ("100,000 arguments", short_words(100_000), 0.1),
    ("one 100 KiB argument", [long_word(100 * 1024)], 0.5),
]


class Program:
    def __init__(self, name, path):
        self.name = name
        self.path = os.path.abspath(path)


def run_on_devnull(program, arguments, devnull):
    """Runs one process with standard output on /dev/null; returns (seconds, wait status)."""
    argv = [COMMAND_NAME] + arguments
    actions = [(os.POSIX_SPAWN_DUP2, devnull, 1)]
    start = time.perf_counter()
    pid = os.posix_spawn(program.path, argv, ENVIRONMENT, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    return time.perf_counter() - start, status


def run_on_pipe(program, arguments, _devnull):
    """Runs one process with standard output on a pipe that this script drains."""
    reader, writer = os.pipe()
    argv = [COMMAND_NAME] + arguments
    actions = [(os.POSIX_SPAWN_DUP2, writer, 1)]
    start = time.perf_counter()
    pid = os.posix_spawn(program.path, argv, ENVIRONMENT, file_actions=actions)
    os.close(writer)
    while os.read(reader, 1 << 20):
        pass
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    os.close(reader)
    return elapsed, status


SINKS = [("/dev/null", run_on_devnull), ("pipe", run_on_pipe)]


def output_of(program, arguments):
    result = subprocess.run([COMMAND_NAME] + arguments, executable=program.path, env=ENVIRONMENT,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    return result.returncode, result.stdout, result.stderr


def check_same_bytes(dorrivane, floor, arguments):
    d_status, d_out, d_err = output_of(dorrivane, arguments)
    f_status, f_out, _ = output_of(floor, arguments)
    if d_status != 0 or d_err:
        sys.exit(f"dorrivane failed (status {d_status}): {d_err[:400]!r}")
    if f_status != 0:
        sys.exit(f"the floor failed (status {f_status})")
    if d_out != f_out:
        at = next((i for i, (a, b) in enumerate(zip(d_out, f_out)) if a != b), min(len(d_out), len(f_out)))
        sys.exit(f"dorrivane and the floor write different bytes (first difference at byte {at})")
    return len(d_out)


def paired_ratios(dorrivane, floor, arguments, rounds, runner, devnull):
    ratios, d_times, f_times = [], [], []
    for _ in range(max(2, rounds // 10)):  # warm the page cache and the allocator of this script
        runner(dorrivane, arguments, devnull)
        runner(floor, arguments, devnull)
    for r in range(rounds):
        order = (dorrivane, floor) if r % 2 == 0 else (floor, dorrivane)
        measured = {}
        for program in order:
            seconds, status = runner(program, arguments, devnull)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"{program.name} exited with {os.waitstatus_to_exitcode(status)} during timing")
            measured[program.name] = seconds
        ratios.append(measured[dorrivane.name] / measured[floor.name])
        d_times.append(measured[dorrivane.name])
        f_times.append(measured[floor.name])
    return {
        "ratio": statistics.median(ratios),
        "dorrivane_ms": statistics.median(d_times) * 1e3,
        "floor_ms": statistics.median(f_times) * 1e3,
    }


def peak_rss(launcher, program, arguments, runs=5):
    """The largest ru_maxrss, in KiB, of a few runs."""
    peaks = []
    for _ in range(runs):
        out = subprocess.run([launcher, program.path, COMMAND_NAME] + arguments, capture_output=True,
                             text=True, check=True).stdout
        peaks.append(int(out))
    return max(peaks)


def instructions(program, arguments, scratch, profile_to=None):
    out_file = profile_to or os.path.join(scratch, "callgrind.out")
    with open(os.devnull, "wb") as devnull:
        subprocess.run(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out_file}",
                        program.path] + arguments, env=ENVIRONMENT, stdout=devnull, stderr=devnull,
                       pass_fds=(), check=True)
    with open(out_file, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = re.match(r"(?:summary|totals):\s+(\d+)", line)
            if m:
                return int(m.group(1))
    sys.exit(f"no instruction total in {out_file}")


def write_calls(program, arguments, scratch):
    out_file = os.path.join(scratch, "strace.out")
    with open(os.devnull, "wb") as devnull:
        subprocess.run(["strace", "-f", "-c", "-e", "trace=write", "-o", out_file, program.path] + arguments,
                       env=ENVIRONMENT, stdout=devnull, stderr=devnull, check=True)
    with open(out_file, encoding="utf-8") as f:
        for line in f:
            fields = line.split()
            if fields and fields[-1] == "write":
                # % time, seconds, usecs/call, calls, [errors,] syscall
                return int(fields[3])
    return 0


def machine():
    model = "unknown processor"
    try:
        out = subprocess.run(["lscpu"], capture_output=True, text=True, check=True).stdout
        for line in out.splitlines():
            if line.startswith("Model name:"):
                model = line.split(":", 1)[1].strip()
    except (OSError, subprocess.CalledProcessError):
        pass
    return f"{model}, {os.cpu_count()} cores, Linux {platform.release()}"


def mark(ok):
    return "pass" if ok else "FAIL"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dorrivane", required=True)
    parser.add_argument("--floor", required=True)
    parser.add_argument("--peak-rss", required=True, help="the launcher built from bench/peak_rss.c")
    parser.add_argument("--rounds", type=int, default=300, help="paired rounds of the small cases (default 300)")
    parser.add_argument("--profile", metavar="FILE",
                        help="keep dorrivane's callgrind profile of the 100,000-argument case in FILE")
    options = parser.parse_args()
    for tool in ("valgrind", "strace"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed")

    dorrivane = Program("dorrivane", options.dorrivane)
    floor = Program("floor", options.floor)

    results = []
    devnull = os.open(os.devnull, os.O_WRONLY)
    with tempfile.TemporaryDirectory() as scratch:
        for name, arguments, share in CASES:
            print(f"... {name}", file=sys.stderr, flush=True)
            output_bytes = check_same_bytes(dorrivane, floor, arguments)
            rounds = max(10, int(options.rounds * share))
            row = {"name": name, "arguments": len(arguments), "output_bytes": output_bytes,
                   "argument_bytes": sum(len(a.encode()) for a in [COMMAND_NAME] + arguments)}
            for sink, runner in SINKS:
                row[sink] = paired_ratios(dorrivane, floor, arguments, rounds, runner, devnull)
            profile = options.profile if options.profile and len(arguments) == 100_000 else None
            row["d_instructions"] = instructions(dorrivane, arguments, scratch, profile)
            row["f_instructions"] = instructions(floor, arguments, scratch)
            row["d_rss"] = peak_rss(options.peak_rss, dorrivane, arguments)
            row["f_rss"] = peak_rss(options.peak_rss, floor, arguments)
            row["d_writes"] = write_calls(dorrivane, arguments, scratch)
            row["f_writes"] = write_calls(floor, arguments, scratch)
            results.append(row)
    os.close(devnull)

    print(f"Machine: {machine()}")
    print()
    print("Wall time: median of paired ratios dorrivane / floor over alternating runs (target <= "
          f"{WALL_RATIO_LIMIT:.2f} on both sinks)")
    print()
    print("| case | /dev/null: floor ms | dorrivane ms | ratio | pipe: floor ms | dorrivane ms | ratio | target | |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---|")
    all_ok = True
    for row in results:
        null, pipe = row["/dev/null"], row["pipe"]
        ok = null["ratio"] <= WALL_RATIO_LIMIT and pipe["ratio"] <= WALL_RATIO_LIMIT
        all_ok &= ok
        print(f"| {row['name']} | {null['floor_ms']:.3f} | {null['dorrivane_ms']:.3f} | {null['ratio']:.3f} | "
              f"{pipe['floor_ms']:.3f} | {pipe['dorrivane_ms']:.3f} | {pipe['ratio']:.3f} | "
              f"<= {WALL_RATIO_LIMIT:.2f} | {mark(ok)} |")
    print()
    print("Work and memory: instructions of a whole run (callgrind), write calls (strace), peak resident memory")
    print(f"(target: dorrivane <= floor + {RSS_PER_ARGUMENT_BYTE} x argument bytes + {RSS_SLACK_KIB} KiB)")
    print()
    print("| case | instructions floor | instructions dorrivane | writes floor | writes dorrivane | "
          "RSS floor KiB | RSS dorrivane KiB | RSS limit KiB | |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---|")
    for row in results:
        floor_rss, d_rss = row["f_rss"], row["d_rss"]
        limit = floor_rss + RSS_PER_ARGUMENT_BYTE * row["argument_bytes"] / 1024 + RSS_SLACK_KIB
        ok = d_rss <= limit and row["d_writes"] == row["f_writes"]
        all_ok &= ok
        print(f"| {row['name']} | {row['f_instructions']:,} | {row['d_instructions']:,} | {row['f_writes']:,} | "
              f"{row['d_writes']:,} | {floor_rss:,} | {d_rss:,} | {limit:,.0f} | {mark(ok)} |")
    print()

    base = results[0]
    per_argument = {}
    print("Cost per argument: (instructions at N - instructions at 0) / N")
    print()
    print("| arguments | floor | dorrivane | dorrivane - floor |")
    print("|---:|---:|---:|---:|")
    for row in results:
        n = row["arguments"]
        if n < 1000 or row["name"].startswith("one"):
            continue
        f_per = (row["f_instructions"] - base["f_instructions"]) / n
        d_per = (row["d_instructions"] - base["d_instructions"]) / n
        per_argument[n] = d_per
        print(f"| {n:,} | {f_per:.0f} | {d_per:.0f} | {d_per - f_per:.0f} |")
    low, high = per_argument[1000], per_argument[100_000]
    linear = abs(high / low - 1) <= LINEARITY_TOLERANCE
    all_ok &= linear
    print()
    print(f"Linear in the number of arguments: per-argument cost at 100,000 is {high / low:.2f} x that at 1,000 "
          f"(target within {1 - LINEARITY_TOLERANCE:.2f}..{1 + LINEARITY_TOLERANCE:.2f}): {mark(linear)}")
    print()
    print("All targets met." if all_ok else "Some targets missed.")
    return 0 if all_ok else 1


if __name__ == "__main__":
    sys.exit(main())
