"""What the tests that run the module in a child process share: how an
outcome is kept as text, and the start of a child's script."""

# The start of a script run in a fresh process to measure one call: the
# imports; `status`, a figure of /proc/self/status in bytes (VmRSS, VmHWM);
# and `capped` and `sweep`, which run calls with the address space capped a
# little above what the process holds, to make them run out of memory.
PRELUDE = r"""
import json, sys
import _quorvintalex as qx


def status(key):
    for line in open("/proc/self/status"):
        if line.startswith(key):
            return int(line.split()[1]) * 1024


# f(*args) with the address space capped at what the process holds plus
# `margin` bytes, the cap lifted before anything else is done: whether it
# raised MemoryError.
def capped(margin, f, *args):
    import gc, resource
    unlimited = resource.getrlimit(resource.RLIMIT_AS)
    gc.collect()
    resource.setrlimit(resource.RLIMIT_AS, (status("VmSize:") + margin, unlimited[1]))
    try:
        f(*args)
        return False
    except MemoryError:
        return True
    finally:
        resource.setrlimit(resource.RLIMIT_AS, unlimited)


# For each margin in MiB, in order, until a call succeeds: call(obj) on a
# fresh object under the cap (capped), and after(obj) once it is lifted.
# Gives {"rows": [[margin, after(obj)] for each call that ran out of memory],
# "succeeded_at": the margin at which a call succeeded, or None}.
def sweep(margins, fresh, call, after):
    rows = []
    for margin in margins:
        obj = fresh()
        if not capped(margin << 20, call, obj):
            return {"rows": rows, "succeeded_at": margin}
        rows.append([margin, after(obj)])
        del obj
    return {"rows": rows, "succeeded_at": None}

"""


def error_text(e):
    """An exception as the text an outcome records: its kind and message."""
    return "error: " + type(e).__name__ + ": " + str(e)


def call(f, *args):
    """f(*args), or the text of the exception it raises: the error's kind and
    text are compared."""
    try:
        return f(*args)
    except Exception as e:
        return error_text(e)
