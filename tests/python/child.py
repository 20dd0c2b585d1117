"""What the tests that run the module in a child process share: how an
outcome is kept as text, and the start of a child's script."""

# The start of a script run in a fresh process to measure one call: the
# imports and `status`, a figure of /proc/self/status in bytes (VmRSS,
# VmHWM).
PRELUDE = r"""
import json, sys
import _quorvintalex as qx


def status(key):
    for line in open("/proc/self/status"):
        if line.startswith(key):
            return int(line.split()[1]) * 1024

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
