# Helpers of the set-up script checks. Source after setting src and build.
set -euo pipefail
# A timeout ends a check with TERM: its EXIT clean-up still runs.
trap 'exit 143' TERM
trap 'exit 130' INT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

skip() {
    echo "SKIPPED: $*" >&2
    exit 77
}

# wait_for SECONDS COMMAND...: polls until COMMAND succeeds; fails after SECONDS.
wait_for() {
    local deadline=$((SECONDS + $1))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}

sql() {
    sqlite3 -bail "$1" "$2"
}

# stop_pid PID: ends one process we started and waits for it.
stop_pid() {
    local pid=$1
    kill "$pid" 2>/dev/null || return 0
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
}

# with_scratch: $scratch is a new temporary folder; at the end the program
# whose pid is in $program (when set) is stopped and the folder removed.
with_scratch() {
    scratch=$(mktemp -d)
    program=""
    trap 'if [ -n "$program" ]; then stop_pid "$program"; fi; rm -rf "$scratch"' EXIT
}
