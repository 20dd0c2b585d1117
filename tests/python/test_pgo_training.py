"""The workload the profile-guided build trains on (scripts/pgo_train.py).

Every payload it builds is taken whole by every operation, so the profile
follows the paths that served traffic takes rather than refusals; and none of
them is a payload that bench/ times, so the benchmark measures a profile-guided
module on payloads its profile never saw."""

import importlib.util
import json
import pathlib
import sys

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[2]
# bench.py imports its neighbour growth.py, found on the path.
if str(ROOT / "bench") not in sys.path:
    sys.path.insert(0, str(ROOT / "bench"))


def load(name, path):
    spec = importlib.util.spec_from_file_location(name, path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


training = load("pgo_train", ROOT / "scripts" / "pgo_train.py")
bench = load("bench", ROOT / "bench" / "bench.py")


@pytest.fixture(scope="module")
def workload():
    return training.workload()


def canonical(text):
    return json.dumps(json.loads(text), sort_keys=True)


def stream_value(lines):
    return tuple(canonical(line) for line in lines if line.strip())


def test_the_workload_has_every_kind_of_every_format_and_each_converts_without_an_error(workload):
    assert sorted(workload) == sorted(training.FORMATS)
    for fmt, kinds in workload.items():
        assert all(kinds[kind] for kind in ("request", "response", "stream")), fmt
        assert all(len(events) > 5 for events in kinds["stream"]), fmt
    # Every call of the training, one round; the first refusal raises.
    training.run(workload, 1)


def test_no_training_payload_or_stream_is_one_the_benchmark_times(workload):
    # Payloads compared as JSON values, so that one laid out anew counts as
    # the same; streams as their whole list of events (a stream's last event
    # is often the same constant in any stream).
    timed = set()
    for path in sorted(bench.DEFAULT_FIXTURES.glob("*.json*")):
        text = path.read_text(encoding="utf-8")
        timed.add(stream_value(text.splitlines()) if path.suffix == ".jsonl" else canonical(text))
    timed.update(canonical(text) for _, text in bench.built_payloads().values())
    assert len(timed) > 40
    trained = set()
    for kinds in workload.values():
        trained.update(canonical(text) for text in kinds["request"] + kinds["response"])
        trained.update(stream_value(events) for events in kinds["stream"])
    common = trained & timed
    assert not common, f"{len(common)} in common, among them {str(min(common))[:300]}"
