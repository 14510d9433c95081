#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and
# this machine lacks. Safe to run again: it installs nothing that is there.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

have cmake || need+=(cmake)
have ninja || need+=(ninja-build)
have make || need+=(make)  # the second generator of the reproducible-build test
have g++ || need+=(g++)
have python3 || need+=(python3)
have dosbox || need+=(dosbox)
have qemu-system-i386 || need+=(qemu-system-x86)  # FreeDOS, the second DOS of the tests
have mcopy || need+=(mtools)
have mkfs.fat || [ -x /usr/sbin/mkfs.fat ] || need+=(dosfstools)
have_pkg libgtest-dev || need+=(libgtest-dev)
have_pkg googletest || need+=(googletest)
have timeout || need+=(coreutils)
# The fuzz targets: clang with libFuzzer and the sanitizer runtimes.
have clang++ || need+=(clang)
have_pkg libclang-rt-dev || ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 \
  || need+=(libclang-rt-dev)

if [ ${#need[@]} -gt 0 ]; then
  echo "Installing: ${need[*]}"
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
