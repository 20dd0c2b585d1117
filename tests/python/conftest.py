"""Shared helpers of the Python tests: the recorded payloads of the three
services, kept in the repository under tests/data/recorded."""

import pathlib

import pytest

FIXTURES = pathlib.Path(__file__).resolve().parents[1] / "data" / "recorded"


def recorded_paths(pattern):
    """The recorded files matching a glob, sorted; an empty match is a failure,
    so a lost fixture folder never passes as zero parametrised cases."""
    paths = sorted(FIXTURES.glob(pattern))
    if not paths:
        raise FileNotFoundError(f"no recorded fixture matches {FIXTURES / pattern}")
    return paths


def recorded_text(name):
    """The text of one recorded file; a missing file fails naming it."""
    path = FIXTURES / name
    if not path.is_file():
        pytest.fail(f"recorded fixture missing: {path}")
    return path.read_text(encoding="utf-8")


def pytest_configure(config):
    config.addinivalue_line(
        "markers",
        "slow_bounded: hostile sizes that are slow but must finish; no time is asserted",
    )
