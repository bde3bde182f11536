# shellcheck shell=bash disable=SC2034,SC2154
# Shell functions shared by tools/demo.sh and tools/package-test.sh, which
# source this file from the source folder: the demo site started on a free
# loopback port, waiting on the running launcher, comparing screen pictures.

# Starts tools/demo-site/server.py on a free loopback port, writing the port
# to $1 and its log to $2, with the further arguments passed on; sets site_pid
# and site_base (its address).
start_demo_site() {
  local port_file=$1 log=$2
  shift 2
  python3 tools/demo-site/server.py --port 0 --port-file "$port_file" "$@" 2>"$log" >/dev/null &
  site_pid=$!
  for _ in $(seq 200); do
    [ -s "$port_file" ] && break
    kill -0 "$site_pid" 2>/dev/null || { cat "$log" >&2; exit 1; }
    sleep 0.05
  done
  site_base="http://127.0.0.1:$(cat "$port_file")"
}

# Waits up to $1 seconds for the command after it to succeed, while the
# launcher ($launcher_pid) runs; otherwise shows its output ($launcher_log)
# and ends the script.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" >/dev/null 2>&1 && return 0
    kill -0 "$launcher_pid" 2>/dev/null || { echo "the launcher ended early" >&2; break; }
    sleep 0.1
  done
  echo "timed out waiting for: $*" >&2
  cat "$launcher_log" >&2
  exit 1
}

# How many pixels of two pictures of the same size differ (by more than a little).
differing() {
  # compare prints the count, possibly as 1.2e+05.
  compare -metric AE -fuzz 8% "$1" "$2" null: 2>&1 | awk '{ printf "%d", $1 }'
}
