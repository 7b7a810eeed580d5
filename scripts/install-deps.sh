#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Only missing packages are installed; running it again is a no-op.
set -euo pipefail

packages=(
  build-essential cmake make ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libhwy-dev
  libgdal-dev
  fonts-dejavu-core fonts-liberation
  # Icons, manual pages and the Debian package (make package); the install test's checkers.
  librsvg2-bin help2man dpkg-dev file
  # The printing test looks at the PDF it printed.
  poppler-utils
  appstream desktop-file-utils shared-mime-info xdg-utils libfile-mimeinfo-perl man-db
  # Comma-decimal locales for the tests that numbers never pass through the locale.
  locales-all
)
# Extra groups, asked for by name: `install-deps.sh fuzz` or `install-deps.sh gui-shot`.
for extra in "$@"; do
  case "$extra" in
    fuzz) packages+=(clang libclang-rt-14-dev) ;;
    gui-shot) packages+=(xvfb xauth x11-apps imagemagick) ;;
    *) echo "install-deps.sh: unknown group '$extra'" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps.sh: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
