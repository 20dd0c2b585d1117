# Sourced by the README's two commands: makes a fresh machine ready to build.
# Installs the system libraries that are missing (apt-get), makes the
# project's own virtual environment .venv/ (so a system Python that refuses
# `pip install` does not matter), fills it with the build tools (CMake and
# Ninja from PyPI, whatever the system has) and the Python packages named in
# $QX_PIP_PACKAGES, and puts it first on PATH.
#   QX_APT_PACKAGES: Debian packages the caller needs beyond libssl-dev.

stage() { printf '==> %s\n' "$*"; }

# Builds the module with pip (scikit-build-core) and installs it into .venv/;
# the arguments go to pip. pip passes the build's output on only when verbose:
# the whole of it goes to the log named by $1, and the build tool's stage
# lines ("*** ...") and [n/N] lines are shown as they come, so a build of
# minutes is never silent. On a failure the log's end is shown.
qx_install_module() {
  local log=$1
  shift
  mkdir -p "$(dirname "$log")"
  if ! .venv/bin/python -m pip install -v --disable-pip-version-check --no-build-isolation "$@" . 2>&1 |
      tee "$log" | { grep --line-buffered -E '^ *(\*\*\* |\[[0-9]+/[0-9]+\] )|^Successfully installed' || true; }; then
    tail -n 40 "$log"
    echo "building the module failed (log: $log)" >&2
    return 1
  fi
}

# Whether a package is installed: NAME for the machine's own architecture
# (or one package for all), NAME:ARCH for another. Once a second
# architecture is added (scripts/aarch64.sh adds arm64), `dpkg -s NAME`
# fails for a package installed for both, so it cannot say.
qx_apt_installed() {
  case "$1" in
    *:*) dpkg -s "$1" >/dev/null 2>&1 ;;
    *) dpkg-query -W -f='${Architecture} ${db:Status-Abbrev}\n' "$1" 2>/dev/null |
         grep -Eq "^($(dpkg --print-architecture)|all) ii" ;;
  esac
}

qx_apt_install() {
  local need=() p
  for p in "$@"; do qx_apt_installed "$p" || need+=("$p"); done
  [ ${#need[@]} -eq 0 ] && return 0
  stage "installing system packages: ${need[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${need[@]}" >/dev/null
}

if command -v dpkg >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  qx_apt_install libssl-dev ${QX_APT_PACKAGES:-}
fi

if [ ! -x .venv/bin/python ]; then
  stage "making the virtual environment .venv/"
  if ! python3 -m venv .venv >/dev/null 2>&1; then
    # Debian's python3 keeps venv's pip in a package of its own.
    rm -rf .venv
    pyver=$(python3 -c 'import sys; print(f"{sys.version_info[0]}.{sys.version_info[1]}")')
    qx_apt_install "python${pyver}-venv" || qx_apt_install python3-venv
    python3 -m venv .venv
  fi
fi

stage "installing build tools into .venv/ (cmake, ninja, scikit-build-core${QX_PIP_PACKAGES:+, $QX_PIP_PACKAGES})"
# shellcheck disable=SC2086
.venv/bin/python -m pip install -q --disable-pip-version-check "cmake>=3.26" ninja "scikit-build-core>=0.8" ${QX_PIP_PACKAGES:-}
PATH="$PWD/.venv/bin:$PATH"
export PATH
