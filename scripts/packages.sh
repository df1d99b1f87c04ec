# Installs the Debian packages the build needs, through sudo when not root.
# Sourced by ./run and ./test.

QUARVANE_PACKAGES=(
    cmake ninja-build g++ pkg-config ccache lld
    libgtest-dev libbenchmark-dev
    libcli11-dev nlohmann-json3-dev
    libpng-dev zlib1g-dev libdeflate-dev libisal-dev libstorm-dev
    libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
    qt6-base-dev qt6-multimedia-dev qt6-qpa-plugins libgl-dev
    fonts-dejavu-core
    libfluidsynth-dev timgm6mb-soundfont
)

quarvane_install_packages() {
    local missing=()
    local pkg
    for pkg in "${QUARVANE_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        sudo=(sudo)
    fi
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

quarvane_configure() {
    # $1: build folder; further arguments go to cmake.
    local dir=$1
    shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
}
