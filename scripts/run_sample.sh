#!/usr/bin/env bash
# Installs the module on a fresh machine and runs it on the sample payload:
# installs the build tools (apt-get: libssl-dev, ninja-build; pip:
# scikit-build-core), builds and installs the module with pip, then converts
# examples/open_responses_request.json and prints the result and its warnings.
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
dpkg -s libssl-dev >/dev/null 2>&1 || need+=(libssl-dev)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi

python3 -m pip install -q scikit-build-core
python3 -m pip install -q .
python3 examples/run_sample.py "$@"
