"""What the package's benchmarks share: a run of the command under
/usr/bin/time -v, a fit in a fresh Python process with its peak memory from
the moment the input is in memory, and medians."""
import json
import statistics
import subprocess
import sys
import tempfile

# Run in a fresh interpreter: reads the input by INPUT_CODE (its time and
# memory excluded), then from a reset peak fits and prints a JSON line of
# {"seconds", "peak_bytes", "input_bytes"}.
FIT = r'''
import gc, json, sys, time
def status(key):
    for line in open("/proc/self/status"):
        if line.startswith(key):
            return int(line.split()[1]) * 1024
%(input_code)s
gc.collect()
with open("/proc/self/clear_refs", "w") as f:
    f.write("5")
start = time.perf_counter()
%(fit_code)s
seconds = time.perf_counter() - start
print(json.dumps({"seconds": seconds, "peak_bytes": status("VmHWM"),
                  "before_bytes": int(before), "input_bytes": int(size)}))
'''


def python_fit(input_code, fit_code):
    code = FIT % {"input_code": input_code, "fit_code": fit_code}
    run = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True)
    if run.returncode:
        sys.exit(run.stderr)
    return json.loads(run.stdout.strip().splitlines()[-1])


def timed(command):
    """(seconds, peak bytes) of a command under /usr/bin/time -v."""
    with tempfile.NamedTemporaryFile("r") as report:
        run = subprocess.run(["/usr/bin/time", "-v", "-o", report.name, *command],
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if run.returncode:
            sys.exit(run.stderr)
        text = report.read()
    fields = dict(line.strip().rsplit(": ", 1) for line in text.splitlines() if ": " in line)
    wall = 0.0
    for field in fields["Elapsed (wall clock) time (h:mm:ss or m:ss)"].split(":"):
        wall = wall * 60 + float(field)
    return wall, int(fields["Maximum resident set size (kbytes)"]) * 1024


def arguments(usage):
    """TABLE COMMAND [RUNS] [THREADS] from the command line."""
    if len(sys.argv) < 3:
        sys.exit(usage)
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    return sys.argv[1], sys.argv[2], runs, sys.argv[4] if len(sys.argv) > 4 else None


def median(values):
    return statistics.median(values)


def load():
    return open("/proc/loadavg").read().split()[:3]
