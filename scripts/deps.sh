# Sourced by the scripts here: tolvane_need PKG... makes sure Debian packages are installed.
# As root it installs what is missing with apt-get; otherwise it names what to install.
tolvane_need() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "tolvane: missing Debian packages: ${missing[*]}" >&2
    echo "install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  case " ${missing[*]} " in
    *:i386*)
      if ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
        TOLVANE_APT_UPDATED=  # the i386 lists come with the next update
      fi ;;
  esac
  echo "tolvane: installing ${missing[*]}" >&2
  if [ -z "${TOLVANE_APT_UPDATED:-}" ]; then
    apt-get update -qq >&2
    TOLVANE_APT_UPDATED=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# Packages for building the module and its native and Octave tests.
TOLVANE_CORE_PACKAGES=(cmake make g++ googletest libgtest-dev libbenchmark-dev octave liboctave-dev
                       gnuplot-nox fonts-freefont-otf)

# Packages for the arm64 cross-build and running its tests.
TOLVANE_ARM64_PACKAGES=(g++-aarch64-linux-gnu qemu-user)

# Packages for the 32-bit Windows module and running its tests under Wine.
TOLVANE_WIN32_PACKAGES=(g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386)

# Packages for the sanitizer builds and the fuzzer (libFuzzer comes with Clang's runtime).
TOLVANE_FUZZ_PACKAGES=(clang libclang-rt-14-dev)
