#!/usr/bin/env bash
# A local leaderboard: installs what is missing, builds the server, starts Redis in a data folder
# on a free loopback port and the server beside it, and prints the server's address. Ctrl-C stops
# both. Scores survive a restart (Redis's append-only file in the data folder).
#
#   bash tools/server.sh [--cluster] [--web] [--data DIR] [--listen HOST:PORT] [-- SERVER OPTIONS]
#
#   --cluster          six Redis nodes on loopback (three primaries, three replicas) instead of one
#   --web              also serve the web page (build/web/page, built first if missing) at the address
#   --data DIR         where Redis keeps its files (default build/server-data)
#   --listen HOST:PORT the server's address (default 127.0.0.1 and a free port); another address
#                      than loopback needs HTTPS (-- --cert FILE --key FILE) or -- --plain-public
set -euo pipefail
cd "$(dirname "$0")/.."
cluster=0 web=0 data=build/server-data listen=127.0.0.1:0 extra=()
while [ $# -gt 0 ]; do
  case "$1" in
    --cluster) cluster=1 ;;
    --web) web=1 ;;
    --data) data="$2"; shift ;;
    --listen) listen="$2"; shift ;;
    --) shift; extra=("$@"); break ;;
    *) echo "unknown option $1 (see the top of tools/server.sh)" >&2; exit 2 ;;
  esac
  shift
done
bash tools/setup-deps.sh
jobs=${JOBS:-$(nproc)}
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target switchback-server switchback
if [ $web -eq 1 ]; then
  [ -f build/web/page/index.html ] || JOBS=$jobs bash tools/web.sh
  extra+=(--web build/web/page)
fi

pids=()
stop() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait 2>/dev/null || true; }
trap stop EXIT
trap 'exit 0' INT TERM

# A loopback port nothing listens on (and, for a cluster node, its bus port 10000 above too).
free_port() {
  local p
  while :; do
    p=$(( 20000 + RANDOM % 25000 ))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null && continue
    (exec 3<>"/dev/tcp/127.0.0.1/$((p + 10000))") 2>/dev/null && continue
    echo "$p"
    return
  done
}
start_redis() {  # folder, port, extra options...
  local dir=$1 port=$2; shift 2
  mkdir -p "$dir"
  redis-server --port "$port" --bind 127.0.0.1 --dir "$dir" --appendonly yes --save '' "$@" \
    >>"$dir/redis.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    [ "$(redis-cli -p "$port" ping 2>/dev/null)" = PONG ] && return 0
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.05
  done
  echo "Redis did not start on port $port (see $dir/redis.log)" >&2
  return 1
}

mkdir -p "$data"
seeds=()
if [ $cluster -eq 0 ]; then
  port=$(free_port)
  start_redis "$data/redis" "$port" --appendfsync always || exit 1
  seeds=(--redis "127.0.0.1:$port")
  echo "Redis on 127.0.0.1:$port, data in $data/redis"
else
  nodes=()
  for i in 0 1 2 3 4 5; do
    # A restarted cluster keeps its node files: the ports are the ones it was created with. A new
    # node's port or its bus port (10000 above) may be taken by another socket: try another.
    for attempt in 1 2 3 4 5; do
      if [ -f "$data/node$i/port" ]; then port=$(cat "$data/node$i/port"); else port=$(free_port); fi
      mkdir -p "$data/node$i"
      start_redis "$data/node$i" "$port" --appendfsync everysec --cluster-enabled yes \
        --cluster-config-file nodes.conf --cluster-node-timeout 1000 --cluster-replica-validity-factor 0 \
        --repl-diskless-sync-delay 0 &&
        break
      [ -f "$data/node$i/port" ] || [ "$attempt" -eq 5 ] && exit 1
    done
    echo "$port" >"$data/node$i/port"
    nodes+=("127.0.0.1:$port")
    seeds+=(--redis "127.0.0.1:$port")
  done
  # Created once (its first node knows only itself); a restarted cluster finds its nodes again by
  # itself within a few seconds.
  if redis-cli -p "${nodes[0]##*:}" cluster info | grep -q '^cluster_known_nodes:1\b'; then
    redis-cli --cluster create "${nodes[@]}" --cluster-replicas 1 --cluster-yes >"$data/create.log" 2>&1 ||
      { cat "$data/create.log" >&2; exit 1; }
  fi
  for _ in $(seq 300); do
    redis-cli -p "${nodes[0]##*:}" cluster info | grep -q cluster_state:ok && break
    sleep 0.1
  done
  echo "Redis cluster on ${nodes[*]}, data in $data/node0..5"
  extra=(--cluster "${extra[@]}")
fi

out="$data/server.out"
: >"$out"
build/release/server/switchback-server --listen "$listen" "${seeds[@]}" "${extra[@]}" >"$out" 2>"$data/server.log" &
pids+=($!)
for _ in $(seq 100); do
  grep -q '^listening on ' "$out" && break
  kill -0 "${pids[-1]}" 2>/dev/null || { cat "$data/server.log" >&2; exit 1; }
  sleep 0.05
done
address=$(sed -n 's/^listening on //p' "$out")
echo "Leaderboard server: $address   (log: $data/server.log)"
echo "Play against it:    build/release/switchback --leaderboard $address"
[ $web -eq 1 ] && echo "Web page:           $address/?leaderboard"
echo "Ctrl-C stops the server and Redis."
wait "${pids[-1]}"
