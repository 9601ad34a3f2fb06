# shellcheck shell=bash
# Shared by the server's scripts (sourced): a work folder removed at exit together with the
# processes started into `pids`, hoops-server on a free loopback port, and an nginx
# configuration that keeps all of nginx's files in the work folder.

pids=()
work=""
# Run at exit before the folder goes (a script may set it, e.g. to stop a database).
before_cleanup() { :; }
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  before_cleanup
  [ -n "$work" ] && rm -rf "$work"
}

# make_work PARENT: a new work folder under PARENT in $work, removed at exit.
make_work() {
  work="$(mktemp -d "$1/hoops-work.XXXXXX")"
  chmod 755 "$work"
  trap cleanup EXIT
}

# start_server BINARY NAME OPTIONS...: hoops-server on 127.0.0.1 and a free port, its
# output in $work/NAME.out and .err; sets $port (and adds the process to pids).
start_server() {
  local binary="$1" name="$2"
  shift 2
  "$binary" --listen 127.0.0.1:0 "$@" >"$work/$name.out" 2>"$work/$name.err" &
  local pid=$!
  pids+=("$pid")
  # The server names its port once it listens. On a busy machine the process may not even
  # have opened its output file yet, so the wait is for that line, for up to 30 s, and
  # ends early only when the process has gone.
  port=""
  local deadline=$((SECONDS + 30))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if [ -f "$work/$name.out" ]; then
      port="$(sed -n 's/.*listening on http:\/\/127\.0\.0\.1:\([0-9]*\).*/\1/p' "$work/$name.out")"
      [ -n "$port" ] && return 0
    fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$(basename "$0"): hoops-server $name did not start: $(cat "$work/$name.err" 2>/dev/null)" >&2
  exit 1
}

# Stops the process started last.
stop_last() {
  local pid="${pids[-1]}"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  unset 'pids[-1]'
}

# nginx cannot listen on port 0: a free port from the system.
free_port() {
  python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'
}

# nginx_conf WORKERS: $work/nginx.conf around the http-block lines read from stdin.
nginx_conf() {
  local body
  body="$(cat)"
  cat >"$work/nginx.conf" <<CONF
worker_processes $1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx.err warn;
events { worker_connections 4096; }
http {
  access_log off;
  client_body_temp_path $work/nginx-body;
  proxy_temp_path $work/nginx-proxy;
  fastcgi_temp_path $work/nginx-fastcgi;
  uwsgi_temp_path $work/nginx-uwsgi;
  scgi_temp_path $work/nginx-scgi;
$body
}
CONF
}
