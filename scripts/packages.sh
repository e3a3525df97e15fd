#!/usr/bin/env bash
# shellcheck disable=SC2034  # the lists are read by the scripts that source this file
# The Debian 12 packages the project needs, in one place; sourced by scripts/* and .ci/run.
#
#   . scripts/packages.sh
#   ruziru_ensure_packages "${RUZIRU_PACKAGES_BUILD[@]}" "${RUZIRU_PACKAGES_TEST[@]}"
#
# Missing packages are installed when running as root (apt-get update once, only when something
# is missing); otherwise the one apt-get line that installs them is printed and the call fails.

# Building the library, the board, the tool, the tests and the benchmarks.
RUZIRU_PACKAGES_BUILD=(cmake g++ make pkg-config libgtest-dev libbenchmark-dev libcli11-dev
    nlohmann-json3-dev libfmt-dev libxcvt-dev help2man)
# The release packages: dpkg-shlibdeps finds the .deb's dependencies, on the files that file(1)
# tells are programs and shared libraries.
RUZIRU_PACKAGES_RELEASE=(dpkg-dev file)
# CI's builds: Ninja (.ci/run uses it for every build directory it makes).
RUZIRU_PACKAGES_CI=(ninja-build)
# The lint stage: the format check, the include layers' check and the shell scripts' check.
RUZIRU_PACKAGES_LINT=(clang-format python3 shellcheck)
# Tools the tests run.
RUZIRU_PACKAGES_TEST=(sigrok-cli librsvg2-bin valgrind strace)
# The 32-bit build (needs the i386 architecture in dpkg).
RUZIRU_PACKAGES_I386=(g++-multilib libgtest-dev:i386 libfmt-dev:i386 libxcvt-dev:i386)
# The 32-bit build's benchmarks (scripts/performance-run).
RUZIRU_PACKAGES_BENCH_I386=(libbenchmark-dev:i386)
# The libFuzzer build.
RUZIRU_PACKAGES_FUZZ=(clang libclang-rt-14-dev)
# The kernel-mode DLL: the mingw-w64 cross toolchain for i386.
RUZIRU_PACKAGES_NT=(gcc-mingw-w64-i686 g++-mingw-w64-i686 binutils-mingw-w64-i686)
# Wine, which loads the DLL in the nt tests (needs the i386 architecture in dpkg).
RUZIRU_PACKAGES_WINE=(wine32:i386)
# The kernels that run the library in ring 0: the 32-bit compiler headers, QEMU's PC, Bochs
# with its BIOS, VGA BIOS and terminal display, and GRUB's CD image for Bochs to boot.
RUZIRU_PACKAGES_QEMU=(g++-multilib qemu-system-x86 bochs bochsbios vgabios bochs-term
    grub-pc-bin xorriso mtools)

RUZIRU_APT_UPDATED=${RUZIRU_APT_UPDATED:-0}

ruziru_package_installed() {
    dpkg-query -W -f='${db:Status-Abbrev}\n' "$1" 2>/dev/null | grep -q '^ii'
}

# Prints the packages of the arguments that are not installed, one per line.
ruziru_missing_packages() {
    local package
    for package in "$@"; do
        ruziru_package_installed "$package" || echo "$package"
    done
}

ruziru_ensure_packages() {
    local missing
    mapfile -t missing < <(ruziru_missing_packages "$@")
    ((${#missing[@]} == 0)) && return 0

    local needs_i386=0 package
    for package in "${missing[@]}"; do
        [[ $package == *:i386 ]] && needs_i386=1
    done
    if ((needs_i386)) && dpkg --print-foreign-architectures | grep -qx i386; then
        needs_i386=0
    fi

    if ((EUID != 0)); then
        echo "Missing Debian packages: ${missing[*]}" >&2
        echo "Install them with:" >&2
        if ((needs_i386)); then
            echo "  sudo dpkg --add-architecture i386 && sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
        else
            echo "  sudo apt-get install -y ${missing[*]}" >&2
        fi
        return 1
    fi

    echo "Installing ${missing[*]}" >&2
    if ((needs_i386)); then
        dpkg --add-architecture i386
        RUZIRU_APT_UPDATED=0
    fi
    if ((RUZIRU_APT_UPDATED == 0)); then
        apt-get update -q || return 1
        RUZIRU_APT_UPDATED=1
    fi
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}
