#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent: asks apt only for what is
# missing, and runs apt-get update at most once.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev clang-format
  googletest libgtest-dev libgmock-dev
  libfbclient2 firebird-dev firebird3.0-server-core firebird3.0-server firebird3.0-utils
  libcurl4-openssl-dev libxml2-dev zlib1g-dev libssl-dev openssl libsystemd-dev
  libcpp-httplib-dev
  libdbd-firebird-perl procps iproute2 curl
  python3-prometheus-client
  debhelper dpkg-dev fakeroot lintian logrotate strace systemd adduser man-db
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
