# Shared settings of the build scripts (sourced).
ORV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# ORV_CCACHE=1 compiles through ccache (off by default: on an empty cache it costs
# more than it saves). Its cache lives outside the clone; the base dir makes hits
# independent of where the clone lives.
export ORV_CCACHE="${ORV_CCACHE:-0}"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvolith-ccache}"
export CCACHE_BASEDIR="$ORV_ROOT"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export ORV_JOBS="${ORV_JOBS:-$(nproc)}"

# The test programs share a precompiled header; these let ccache reuse what
# includes it.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"

# Builds with glibc's allocator on transparent huge pages, where the kernel gives
# them on request: the compiler and the linker touch hundreds of megabytes each,
# and page by page that cost a seventh of a compile in faults and TLB misses. Only
# the build gets it; the test processes keep their allocators as they are.
orv_build() {
  GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1" cmake --build "$@"
}

# Configures the test tree: clang with AddressSanitizer and UBSan, the tests, tools,
# fuzz programs and benchmarks built once from the same objects (the last two only
# as the targets fuzz_all and bench_all). The runtime, the game, the data-file
# builder and catalogue, the match server and the relay are optimised (the tests
# spend their time in them); everything else builds at -O0 with line tables only,
# which saves most of the compile time. A tree that another compiler configured is
# configured anew.
orv_configure_test_tree() {
  local build=$1
  if [ -f "$build/CMakeCache.txt" ] && ! grep -q '^CMAKE_CXX_COMPILER:[A-Z]*=.*clang++' "$build/CMakeCache.txt"; then
    rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
  fi
  CC=clang CXX=clang++ cmake -S "$ORV_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORV_CCACHE="$ORV_CCACHE" \
    -DORV_FUZZ=ON -DORV_EXTRAS_IN_ALL=OFF -DORV_FAST_LINK=ON -DORV_RUNTIME_FLAGS=-O1 \
    -DCMAKE_CXX_FLAGS_DEBUG="-O0 -gline-tables-only" -DCMAKE_C_FLAGS_DEBUG="-O0 -gline-tables-only" >/dev/null
}
