"""The JSON tables of recorded outcomes beside the tests: reading one, and the
form of the tables that keep each distinct outcome once. Each table's test
module also gives the table written again from the module in use;
regenerate_tables.py writes them (tests/TABLES.md says how)."""

import json
from pathlib import Path

HERE = Path(__file__).parent


def load(name, default=None):
    """The table in the file `name` beside the tests; `default` when the file
    is missing and a default is given (a table not recorded yet)."""
    path = HERE / name
    if default is not None and not path.exists():
        return default
    return json.loads(path.read_text())


def indexed(keyed_outcomes):
    """{"outcomes": each distinct outcome once, in order of first use,
    "rows": each key followed by its outcome's index} from (key, outcome)
    pairs, the key a tuple of the row's inputs."""
    outcomes, index, rows = [], {}, []
    for key, text in keyed_outcomes:
        if text not in index:
            index[text] = len(outcomes)
            outcomes.append(text)
        rows.append([*key, index[text]])
    return {"outcomes": outcomes, "rows": rows}
