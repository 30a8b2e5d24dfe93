# Shared by the scripts: ccache that hits across clones, a private runtime directory.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-include_file_mtime,include_file_ctime,time_macros}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
jobs="${GANTRIX_JOBS:-$(nproc)}"
# Without a session's runtime directory, one of our own under /tmp, kept across runs so a second
# launch finds the first. mkdir -m creates it private in one step; a path that is already there
# is used only when it is our own private directory (not a link, not another user's), else a
# fresh one is made.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  runtime="${TMPDIR:-/tmp}/gantrix-runtime-$(id -u)"
  if ! mkdir -m 0700 "$runtime" 2>/dev/null; then
    if [ -L "$runtime" ] || [ ! -d "$runtime" ] || [ "$(stat -c %u "$runtime")" != "$(id -u)" ] \
      || [ "$(stat -c %a "$runtime")" != 700 ]; then
      runtime="$(mktemp -d "${TMPDIR:-/tmp}/gantrix-runtime-XXXXXXXX")"
    fi
  fi
  export XDG_RUNTIME_DIR="$runtime"
fi
