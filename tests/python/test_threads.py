"""Threads: the kernel runs without the GIL, so other Python threads run while it works and
Python threads calling the package run at once, with the bits of one after the other; and
TOLVANE_THREADS, read at each call, caps the kernel's worker threads as in Octave."""

import json
import os
import subprocess
import sys
import threading
from pathlib import Path

import numpy as np
import pytest

from conftest import assert_bits

import tolvane

LINUX = sys.platform.startswith("linux")


def cpu_ticks(native_id):
    """The user CPU time a thread of this process has had, in clock ticks (Linux)."""
    stat = Path(f"/proc/self/task/{native_id}/stat").read_text()
    return int(stat.rsplit(")", 1)[1].split()[11])


RNG = np.random.default_rng(11)
LONG = RNG.standard_normal(2**22)
A4 = np.real(np.poly(0.8 * np.exp(1j * np.array([0.5, -0.5, 2.0, -2.0]))))

# Calls long enough to run for some clock ticks on one thread, as each function makes them.
LONG_CALLS = [
    ("cascade", lambda: tolvane.cascade(LONG, 400, 0.5)),
    ("filter", lambda: tolvane.filter(RNG.standard_normal(301), 0.5, LONG)),
    ("iir", lambda: tolvane.iir([1.0], np.concatenate([A4, np.zeros(150)]), 0.5, LONG[:2**19])),
]


@pytest.mark.skipif(not LINUX, reason="reads the threads' CPU times from /proc")
@pytest.mark.parametrize("name, call", LONG_CALLS, ids=[c[0] for c in LONG_CALLS])
def test_other_threads_run_python_while_the_kernel_works(name, call, monkeypatch):
    # One kernel thread, so that the calling thread's CPU time is the kernel's work. Were the
    # GIL held, this thread could look only before the call and after it: two readings.
    monkeypatch.setenv("TOLVANE_THREADS", "1")
    inside = threading.Event()
    done = threading.Event()
    looked = threading.Event()
    ids = []

    def work():
        ids.append(threading.get_native_id())
        inside.set()
        call()
        done.set()
        looked.wait()

    worker = threading.Thread(target=work)
    worker.start()
    inside.wait()
    seen = set()
    while not done.is_set():
        seen.add(cpu_ticks(ids[0]))
    looked.set()
    worker.join()
    assert len(seen) >= 5, (f"{name}: this thread read the kernel thread's CPU time at only "
                            f"{len(seen)} distinct values while the call ran")


def test_threads_calling_at_once_get_the_bits_of_one_after_another():
    x = RNG.standard_normal((8, 20000))
    calls = [lambda k=k: tolvane.cascade(x[k], 20 + k, 0.5, taps=True) for k in range(4)]
    calls += [lambda k=k: tolvane.filter(x[k], 0.57, x[k + 4]) for k in range(4)]
    calls += [lambda k=k: tolvane.lpc(x[k:k + 4].reshape(40, 2000), 12, 0.6) for k in range(4)]
    one_by_one = [call() for call in calls]
    at_once = [None] * len(calls)
    start = threading.Barrier(len(calls))

    def run(i):
        start.wait()
        at_once[i] = calls[i]()

    threads = [threading.Thread(target=run, args=(i,)) for i in range(len(calls))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for i, (got, want) in enumerate(zip(at_once, one_by_one)):
        if isinstance(want, np.ndarray):
            got, want = (got,), (want,)
        for part, (g, w) in enumerate(zip(got, want)):
            assert_bits(np.asarray(g), np.asarray(w), f"call {i}, output {part}")


# Run in a process of its own: its thread count before and after calls big enough for the
# kernel's workers (512 sections on 2^18 samples take six threads where the cores allow).
COUNTING = """
import json, os, sys
import numpy as np
import tolvane
def threads():
    return len(os.listdir("/proc/self/task"))
x = np.random.default_rng(1).standard_normal(2**18)
out = {"before": threads()}
for setting in sys.argv[1:]:
    if setting == "unset":
        os.environ.pop("TOLVANE_THREADS", None)
    else:
        os.environ["TOLVANE_THREADS"] = setting
    state = tolvane.cascade(x, 512, 0.5)
    out[setting] = [threads(), state.view(np.uint64).tolist()]
print(json.dumps(out))
"""


@pytest.mark.skipif(not LINUX, reason="counts the process's threads in /proc")
def test_tolvane_threads_caps_the_kernels_workers():
    settings = ["1", "3", "lots", "unset"]
    run = subprocess.run([sys.executable, "-c", COUNTING, *settings], capture_output=True,
                         text=True, timeout=120, env={k: v for k, v in os.environ.items()
                                                      if k != "TOLVANE_THREADS"})
    assert run.returncode == 0, f"the process failed or did not exit cleanly: {run.stderr}"
    counts = json.loads(run.stdout)
    before = counts["before"]
    cores = min(len(os.sched_getaffinity(0)), 8)
    # The pool keeps its workers, so a later count adds to an earlier one.
    want = {"1": before, "3": before + min(3, cores) - 1,
            "lots": before + min(6, cores) - 1, "unset": before + min(6, cores) - 1}
    for setting in settings:
        assert counts[setting][0] == want[setting], (
            f"TOLVANE_THREADS={setting}: {counts[setting][0] - before} workers, not "
            f"{want[setting] - before}")
        assert counts[setting][1] == counts["1"][1], f"TOLVANE_THREADS={setting}: other bits"
