# Shared by ./run and ./test: packages, build, and a private PostgreSQL cluster.
# Sourced, not run.

LUMO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
LUMO_BUILD=${LUMO_BUILD:-$LUMO_ROOT/build}
PACKAGES=(build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev unixodbc-dev odbc-postgresql
  postgresql-15 postgresql-contrib libsqlite3-dev libsodium-dev libzip-dev
  googletest libgtest-dev xvfb xauth cups-client ccache msmtp
  fonts-liberation)

say() { printf '\033[1m==> %s\033[0m\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    say "Installing ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
  quiet_odbc_driver
}

# Debian registers the PostgreSQL driver with CommLog=1: every process would
# leave a world-readable log of its statements (and data) in /tmp. The
# driver is registered without logs.
quiet_odbc_driver() {
  local ini=/etc/odbcinst.ini
  [ -f "$ini" ] && grep -qiE '^[[:space:]]*(CommLog|Debug)[[:space:]]*=[[:space:]]*[1-9]' "$ini" || return 0
  say "Turning the ODBC driver's logs off in $ini"
  as_root sed -i -E 's/^([[:space:]]*(CommLog|Debug)[[:space:]]*=[[:space:]]*)[0-9]+/\10/I' "$ini" ||
    printf "warning: the ODBC driver's logs are still on in %s\n" "$ini" >&2
}

build() {
  say "Building (Release)"
  # ccache keys on paths relative to the checkout, so other clones share hits.
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$LUMO_ROOT")}
  # Warnings are errors here, so a new one cannot hide among others.
  cmake -S "$LUMO_ROOT" -B "$LUMO_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DLUMO_WERROR=ON >/dev/null
  cmake --build "$LUMO_BUILD" -j"$(build_jobs)"
}

# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set (a shared or small machine),
# else one per processor.
build_jobs() { echo "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"; }

PG_BIN=/usr/lib/postgresql/15/bin

# Runs a command as the cluster's owner: initdb refuses root.
as_pg() {
  if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

free_port() {
  local p
  for _ in $(seq 200); do
    p=$((20000 + RANDOM % 30000))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return 0; }
  done
  return 1
}

# pg_init DIR PORT PASSWORD: a new cluster at DIR, listening on 127.0.0.1:PORT
# and on a socket inside DIR (or a short folder named in DIR/socketdir),
# superuser "lumo" with PASSWORD.
pg_init() {
  local dir=$1 port=$2 password=$3 pwfile
  mkdir -p "$dir"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$dir"; fi
  chmod 700 "$dir"
  pwfile=$(mktemp)  # 0600: only its owner reads it
  printf '%s\n' "$password" >"$pwfile"
  # initdb reads it as the cluster's owner, who becomes its owner; removed after.
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$pwfile"; fi
  as_pg "$PG_BIN/initdb" -D "$dir/data" -U lumo --pwfile="$pwfile" -E UTF8 \
    --locale=C.UTF-8 --auth-local=trust --auth-host=scram-sha-256 >"$dir/initdb.log" 2>&1
  local rc=$?
  rm -f "$pwfile"
  [ $rc -eq 0 ] || { cat "$dir/initdb.log"; return 1; }
  # The server does not start when its socket's path passes the system's
  # 107 bytes: a deep DIR gets a short folder of its own for the socket.
  local sock=$dir
  if [ $(( ${#dir} + 20 )) -gt 100 ]; then sock=$(mktemp -d /tmp/lumo-sock.XXXXXX); fi
  echo "$sock" >"$dir/socketdir"
  pg_socket_ready "$dir"
  cat >>"$dir/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$sock'
max_connections = 300
fsync = off
CONF
}

# The folder of the cluster at DIR's socket (DIR itself for a cluster made
# before it could be elsewhere), and that folder made when missing.
pg_socket() { cat "$1/socketdir" 2>/dev/null || echo "$1"; }
pg_socket_ready() {
  local sock
  sock=$(pg_socket "$1")
  [ -d "$sock" ] || mkdir -p "$sock"
  if [ "$(id -u)" -eq 0 ]; then chown postgres "$sock"; fi
  chmod 700 "$sock"
}

pg_start() {
  local dir=$1
  pg_socket_ready "$dir"
  as_pg "$PG_BIN/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 start >/dev/null && return 0
  printf 'The PostgreSQL server did not start; its log:\n' >&2
  tail -n 30 "$dir/server.log" >&2 2>/dev/null
  return 1
}

# The port the cluster at DIR is set to listen on.
pg_port() { sed -n 's/^port = //p' "$1/data/postgresql.conf" | tail -n1; }

# Whether the cluster at DIR is running.
pg_running() { as_pg "$PG_BIN/pg_ctl" -D "$1/data" status >/dev/null 2>&1; }

# pg_start_anywhere DIR: starts the cluster at DIR; when the start fails (its
# port taken by another program, between our check and the start or while the
# cluster was stopped) it is moved to another free port and tried again. The
# port it runs on is left in PORT; fails after three tries.
pg_start_anywhere() {
  local dir=$1 try
  PORT=$(pg_port "$dir")
  for try in 1 2 3; do
    pg_start "$dir" && return 0
    PORT=$(free_port) || break
    echo "port = $PORT" >>"$dir/data/postgresql.conf"
    printf 'Trying port %s.\n' "$PORT" >&2
  done
  return 1
}

# pg_new DIR PASSWORD: a new cluster at DIR, started on a free port, which is
# left in PORT.
pg_new() {
  local dir=$1 password=$2
  PORT=$(free_port) || die "no free port for PostgreSQL"
  pg_init "$dir" "$PORT" "$password" || return 1
  pg_start_anywhere "$dir" || die "PostgreSQL could not be started (see the log above)"
}

pg_stop() {
  local dir=$1
  [ -f "$dir/data/postmaster.pid" ] && as_pg "$PG_BIN/pg_ctl" -D "$dir/data" -m immediate -w stop >/dev/null 2>&1
  local sock
  sock=$(pg_socket "$dir")
  [ "$sock" = "$dir" ] || rm -rf "$sock"
  return 0
}

# psql as superuser through the cluster's socket (no password needed there).
pg_psql() {
  local dir=$1 port=$2; shift 2
  as_pg psql -X -q -v ON_ERROR_STOP=1 -h "$(pg_socket "$dir")" -p "$port" -U lumo "$@"
}

# pg_createdb DIR PORT NAME: the database as the system expects it: UTF-8,
# Portuguese collation where ICU offers it, unaccent and our to_ascii ahead of
# pg_catalog on the search path.
pg_createdb() {
  local dir=$1 port=$2 name=$3
  pg_psql "$dir" "$port" -d postgres -c "CREATE DATABASE $name TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu ICU_LOCALE 'pt-BR' LOCALE 'C.UTF-8'" 2>/dev/null ||
    pg_psql "$dir" "$port" -d postgres -c "CREATE DATABASE $name TEMPLATE template0 ENCODING 'UTF8'"
  pg_psql "$dir" "$port" -d "$name" -f "$LUMO_ROOT/scripts/dbinit.sql"
  pg_psql "$dir" "$port" -d postgres -c "ALTER DATABASE $name SET search_path = compat, pg_catalog, public"
}

# Brings the template database up to date with the real upgrade of the
# maintenance program (the schema scripts of sql/), as a station would.
upgrade_template() {
  local port=$1 password=$2 work
  [ -x "$LUMO_BUILD/bin/lumobd" ] || die "lumobd is not built: run the build first"
  work=$(mktemp -d); mkdir -p "$work/bin"
  printf '[Configuração]\nDataBase=lumo_template\nServidor=127.0.0.1\nPorta=%s\nUsuário=lumo\nSenha=%s\n' "$port" "$password" >"$work/bin/vrktov.cfg"
  chmod 600 "$work/bin/vrktov.cfg"
  cp -r "$LUMO_ROOT/sql" "$work/bin/sql"
  (cd "$work/bin" && "$LUMO_BUILD/bin/lumobd" --upgrade) || { rm -rf "$work"; die "the template database could not be brought up to date"; }
  rm -rf "$work"
}
