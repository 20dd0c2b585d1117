"""Every union-typed list of every format, cycling every element form the
tests hold that reads alone (bench/growth.py finds them: array forms,
integer tags, unit forms, raw-kept blocks and nulls among them), reads in
time linear in its length: converting the payload of 4n elements to its own
format takes less than LIMIT times as long as converting that of n. A
linear reading gives about 4; one whose failed attempts each cost the
payload's length so far gives about 16. n is the least number of whole
cycles, doubled, whose payload takes a few milliseconds (or holds up to a
megabyte); the two payloads are converted one after the other in each
round, and the lesser of the ratio of the best times and the median ratio
within a round is compared, so that a machine busy with other work slows
both alike."""

import pathlib
import sys

import pytest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "bench"))
import growth  # noqa: E402

LIMIT = 8.0
# One conversion of n elements takes at least this long, or its payload
# holds up to this many bytes.
N_SECONDS = 0.005
N_MAX_BYTES = 1_000_000
ROUNDS = 7
# A case stops after the first round that ends past this many seconds: a
# quadratic one fails without running every round.
BUDGET = 3.0

NAMES = [case.name for case in growth.CASES] + [case.name for case, _ in growth.GIVEN]


@pytest.fixture(scope="module")
def found():
    return {case.name: (case, forms) for case, forms in growth.cases()}


@pytest.mark.parametrize("name", NAMES)
def test_mixed_list_grows_linearly(name, found):
    case, forms = found[name]
    # A list whose forms were all lost (a fixture moved, a reader that
    # refuses them all) would pass with nothing measured.
    assert forms, f"{name}: no element form read alone"
    assert case.reads(case.payload(forms)), f"{name}: its forms do not read together"
    n = growth.elements_for_time(case, forms, N_SECONDS, N_MAX_BYTES)
    measured = growth.measure(case, forms, n, rounds=ROUNDS, stop_below=LIMIT, budget=BUDGET)
    assert measured.steady_ratio < LIMIT, f"{name}: {measured}"
