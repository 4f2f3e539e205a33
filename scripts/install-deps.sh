#!/bin/sh
# Installs the Debian 12 packages that building, running and testing kelvaro need.
# Idempotent: packages already present are left alone. Run as root.
set -eu

BUILD="build-essential cmake pkg-config qt6-base-dev libxcb1-dev libxrender-dev libmpv-dev libcurl4-openssl-dev libfluidsynth-dev libgtest-dev googletest"
RUN="timgm6mb-soundfont fonts-wqy-microhei xdg-utils"
TEST="xvfb xauth ffmpeg mpv x11-utils imagemagick xdotool python3 procps clang-14 libclang-rt-14-dev python3-aiosmtpd openssl openbox dbus-daemon"

case "${1:-run}" in
  run)  WANT="$BUILD $RUN" ;;
  test) WANT="$BUILD $RUN $TEST" ;;
  *) echo "usage: $0 [run|test]" >&2; exit 2 ;;
esac

missing=""
for p in $WANT; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends $missing
fi
