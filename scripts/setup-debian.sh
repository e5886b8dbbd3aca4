#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run. Safe to run twice.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi

PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools qt6-tools-dev qt6-tools-dev-tools libqt6sql6 qt6-l10n-tools
  qt6-serialport-dev qt6-multimedia-dev libgl-dev libglx-dev gstreamer1.0-plugins-good qt6-translations-l10n
  firebird-dev firebird3.0-server firebird3.0-server-core firebird3.0-utils libfbclient2
  libzip-dev libpugixml-dev libsodium-dev libxlsxwriter-dev libsane-dev libsane1 sane-utils libjpeg-dev zlib1g-dev
  python3 python3-openpyxl libreoffice-calc-nogui
  xvfb xauth libx11-dev fonts-dejavu-core locales ccache onboard socat
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  $SUDO apt-get update
  # The server package asks for a SYSDBA password; keep the generated one.
  echo "firebird3.0-server shared/firebird/enabled boolean true" | $SUDO debconf-set-selections || true
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
