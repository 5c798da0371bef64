# Shared by the scripts: where things live and how the compiler cache is set up.
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# ccache hits across fresh clones only when paths are relative to the checkout.
export CCACHE_BASEDIR="$repo"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=time_macros
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

configure() { # configure <build dir> <cmake args...>
  local dir=$1; shift
  cmake -S "$repo" -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache "$@" >"$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; return 1; }
}

build_quietly() { # build_quietly <build dir> <targets...>: the output goes to <build dir>.build.log, its end shows on failure
  local dir=$1; shift
  cmake --build "$dir" --target "$@" -j "$jobs" >"$dir.build.log" 2>&1 || { tail -50 "$dir.build.log"; return 1; }
}
