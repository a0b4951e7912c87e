# Shared settings of the build scripts (sourced).
# ccache keeps its cache outside the clone; the base dir makes hits independent of
# where the clone lives.
ORV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/orvolith-ccache}"
export CCACHE_BASEDIR="$ORV_ROOT"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
ORV_JOBS="${ORV_JOBS:-$(nproc)}"
