# Installs the Debian packages the build and the tests need, only when one is missing.
# Sourced by scripts/test, scripts/run and scripts/bench.
KQ_PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-private-dev qt6-svg-dev libgl-dev
  libzmq3-dev cppzmq-dev libpcre2-dev zlib1g-dev libssl-dev
  libcurl4-openssl-dev libcpp-httplib-dev nlohmann-json3-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool curl ca-certificates locales imagemagick
  python3  # bench/slow_peers.sh closes the window through libX11 with it
)

# Only the benchmarks (cmake -DKQ_BENCH=ON) use these: the JSON parsers they compare against.
KQ_BENCH_PACKAGES=(rapidjson-dev libsimdjson-dev)

# Only scripts/test uses these: the second compiler its warnings build runs and the formatter its
# format check runs (clang 14 and clang-format 14 on Debian 12).
KQ_TEST_PACKAGES=(clang clang-format)

# Installs those of the named Debian packages that are missing.
kq_install_packages() {
  local missing=()
  for p in "$@"; do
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

kq_install_deps() {
  kq_install_packages "${KQ_PACKAGES[@]}"
}

# Called by a script that configures with -DKQ_BENCH=ON, after kq_install_deps.
kq_install_bench_deps() {
  kq_install_packages "${KQ_BENCH_PACKAGES[@]}"
}

# Called by scripts/test, after kq_install_deps.
kq_install_test_deps() {
  kq_install_packages "${KQ_TEST_PACKAGES[@]}"
}

# Build jobs: KQ_JOBS when set (a machine shared with other builds), else one per core.
kq_jobs() {
  if [ -n "${KQ_JOBS:-}" ]; then
    echo "$KQ_JOBS"
  else
    nproc 2>/dev/null || echo 4
  fi
}

# The number tests also run under a comma-decimal locale; make one when the machine has none.
kq_ensure_test_locale() {
  locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && return 0
  command -v localedef >/dev/null 2>&1 || return 0
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 2>/dev/null || true
}
