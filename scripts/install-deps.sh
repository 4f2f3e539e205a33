#!/bin/sh
# Installs the Debian 12 packages that building and running kelvaro need
# ("run", the default), or those and what its tests need ("test").
# Packages already present are left alone, so that with nothing missing no
# privileges are needed. As root it installs directly; as a normal user it
# asks sudo for the installing only.
# One line per step; the package tools' detail goes to build/install-deps.log,
# whose end is shown when a step fails.
#   usage: scripts/install-deps.sh [run|test]
set -eu
cd "$(dirname "$0")/.."

BUILD="build-essential cmake pkg-config qt6-base-dev libxcb1-dev libxcb-render0-dev libmpv-dev libcurl4-openssl-dev libfluidsynth-dev"
RUN="timgm6mb-soundfont fonts-wqy-microhei xdg-utils"
TEST="libgtest-dev googletest xvfb xauth ffmpeg mpv x11-utils imagemagick xdotool python3 procps clang-14 libclang-rt-14-dev python3-aiosmtpd openssl openbox dbus-daemon"

case "${1:-run}" in
  run)  WANT="$BUILD $RUN" ;;
  test) WANT="$BUILD $RUN $TEST" ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

say() { echo "install-deps: $*"; }

missing=""
for p in $WANT; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -z "$missing" ]; then
  say "every package for ${1:-run} is installed"
  exit 0
fi
say "missing:$missing"

if [ "$(id -u)" -eq 0 ]; then
  as_root=""
elif command -v sudo >/dev/null 2>&1; then
  as_root="sudo"
  say "installing them through sudo, which may ask for your password"
  # Asked before the steps, whose output goes to the log, so that sudo's
  # questions and a refusal are seen.
  sudo -v || { say "sudo refused; install the packages above as root" >&2; exit 1; }
else
  say "there is no sudo: install the packages above as root (apt-get install ...), or run this as root" >&2
  exit 1
fi

mkdir -p build
log=$(pwd)/build/install-deps.log
: >"$log"
step() {
  what=$1
  shift
  say "$what (detail in $log)"
  # The log is opened here, by the calling user, so that it stays theirs.
  # shellcheck disable=SC2086
  if ! $as_root env DEBIAN_FRONTEND=noninteractive "$@" >>"$log" 2>&1; then
    say "failed: $what; the end of $log:" >&2
    tail -n 20 "$log" >&2
    exit 1
  fi
}
step "updating the package lists" apt-get -q update
# shellcheck disable=SC2086
step "installing the packages" apt-get -q -y install --no-install-recommends $missing
say "done"
