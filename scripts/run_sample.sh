#!/usr/bin/env bash
# Installs the module on a fresh machine and runs it on the sample payload:
# sets up the project's virtual environment .venv/ (system libraries with
# apt-get; CMake, Ninja, scikit-build-core and orjson, which bench/ needs,
# with pip), builds and installs the module into it, then converts
# examples/open_responses_request.json and prints the result and its warnings.
set -euo pipefail
cd "$(dirname "$0")/.."

QX_PIP_PACKAGES="orjson"
. scripts/setup_env.sh

stage "building and installing the module into .venv/ (about a minute)"
.venv/bin/python -m pip install -q --disable-pip-version-check --no-build-isolation .

stage "converting the sample payload"
.venv/bin/python examples/run_sample.py "$@"
