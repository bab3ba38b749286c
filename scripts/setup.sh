#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Only what is missing is installed; the package lists are refreshed once, when needed.
set -euo pipefail

packages=(
  g++ make cmake pkg-config git
  qt6-base-dev qt6-qpa-plugins libgl-dev fonts-dejavu-core
  libhidapi-dev libudev-dev libssl-dev
  libgtest-dev googletest
  openssl        # the command line that cross-checks the encrypted parameter files
  binutils
  xvfb xdotool   # a virtual display and a mouse for the end-to-end test
  libxcb1-dev    # the end-to-end probe that pings and covers the window
  # The Debian package: CPack's dependency scan (dpkg-shlibdeps, file), and its checks:
  # lintian, the desktop entry, the AppStream metainfo, the manual pages.
  dpkg-dev file lintian desktop-file-utils appstream man-db
  clang-14 libclang-rt-14-dev  # the fuzz targets: clang, libFuzzer and the sanitizer runtimes
  llvm-14        # llvm-symbolizer, for readable stacks in fuzz findings
  locales        # the scenarios run once more under a German and a Turkish locale
  libcli11-dev nlohmann-json3-dev  # the command line: its arguments and its JSON output
  g++-mingw-w64-x86-64-posix mingw-w64  # the Windows cross build (scripts/wine-test.sh)
  wine wine64    # runs the Windows test programs
  nsis           # makensis: the Windows installer of the cross build
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing packages: ${missing[*]} (run this script as root to install them)" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The locales scripts/test.sh runs the scenarios under: generated only when missing.
locales=(de_DE.UTF-8 tr_TR.UTF-8)
missing_locales=()
for l in "${locales[@]}"; do
  if ! locale -a 2>/dev/null | grep -qx "${l%.UTF-8}.utf8"; then
    missing_locales+=("$l")
  fi
done

if [ "${#missing_locales[@]}" -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing locales: ${missing_locales[*]} (run this script as root to generate them)" >&2
    exit 1
  fi
  for l in "${missing_locales[@]}"; do
    sed -i "s/^# *\($l UTF-8\)\$/\1/" /etc/locale.gen
    grep -qx "$l UTF-8" /etc/locale.gen || echo "$l UTF-8" >>/etc/locale.gen
  done
  locale-gen
fi
