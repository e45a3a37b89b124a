# Installs the Debian packages the build and the tests need, only when one is missing.
# Sourced by scripts/test and scripts/run.
KQ_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-svg-dev libgl-dev
  libzmq3-dev cppzmq-dev libpcre2-dev zlib1g-dev libssl-dev
  libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth curl ca-certificates locales
)

kq_install_deps() {
  local missing=()
  for p in "${KQ_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

kq_jobs() {
  nproc 2>/dev/null || echo 4
}
