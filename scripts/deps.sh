# Installs the Debian packages the build and the tests need, only when one is missing.
qm_packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-pdf-dev libgl-dev
  zlib1g-dev libzip-dev libxlsxwriter-dev libqpdf-dev
  libhunspell-dev hunspell-en-gb hunspell-en-au libzint-dev fonts-liberation2
  libgtest-dev googletest libbenchmark-dev xdg-utils
  clang libclang-rt-14-dev locales poppler-utils zbar-tools
  # locales: the tests compile a German locale with its localedef (cmake/QmLayer.cmake)
)

qm_install_deps() {
  local missing=()
  for p in "${qm_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
