#!/usr/bin/env bash
# Installs the module on a fresh machine and runs it on the sample payload:
# sets up the project's virtual environment .venv/ (system libraries with
# apt-get; CMake, Ninja, scikit-build-core and orjson, which bench/ needs,
# with pip), builds and installs the module into it, then converts
# examples/open_responses_request.json and prints the result and its warnings
# (or converts the file and formats given, as examples/run_sample.py does).
# QX_JOBS caps the parallel compile jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."

QX_PIP_PACKAGES="orjson"
. scripts/setup_env.sh

jobs=${QX_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Read by the build scikit-build-core runs under pip.
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs
stage "building and installing the module into .venv/ ($jobs jobs)"
qx_install_module build/module-install.log

stage "converting the sample payload"
.venv/bin/python examples/run_sample.py "$@"
