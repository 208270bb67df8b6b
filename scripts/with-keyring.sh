#!/usr/bin/env bash
# Runs a command inside a private D-Bus session whose Secret Service is a gnome-keyring-daemon
# with a fresh login keyring, unlocked with a throw-away password. Nothing of the user's own
# session, keyring or display is reachable from inside: HOME and the XDG folders point into a
# temporary folder that is removed afterwards, and the bus activates no services of its own.
#
#   scripts/with-keyring.sh [--no-secret-service | --no-login-keyring] [--] command [args...]
#
# --no-secret-service starts the private bus without any keyring, for tests of a desktop that
# has no Secret Service at all. --no-login-keyring starts the Secret Service without unlocking a
# login keyring, so that it has no default collection (as when it is started on demand). When the keyring does not come up, the command is not run and
# the wrapper fails.
set -euo pipefail

with_keyring=1
while (($#)); do
  case "$1" in
    --no-secret-service) with_keyring=0; shift ;;
    --no-login-keyring) with_keyring=2; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
if (($# == 0)); then
  echo "usage: $0 [--no-secret-service | --no-login-keyring] [--] command [args...]" >&2
  exit 2
fi

for tool in dbus-run-session dbus-send; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian package dbus)" >&2; exit 1; }
done
if ((with_keyring)) && ! command -v gnome-keyring-daemon >/dev/null; then
  echo "gnome-keyring-daemon is missing (Debian package gnome-keyring)" >&2
  exit 1
fi

scratch="$(mktemp -d "${TMPDIR:-/tmp}/qb-keyring.XXXXXX")"
cleanup() { rm -rf "$scratch"; }
trap cleanup EXIT

mkdir -p "$scratch"/{home,data,config,cache,services} "$scratch/runtime"
chmod 700 "$scratch/runtime"
cat >"$scratch/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:dir=$scratch/runtime</listen>
  <auth>EXTERNAL</auth>
  <servicedir>$scratch/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF

# The part that runs inside the private session.
cat >"$scratch/inside.sh" <<'EOF'
#!/usr/bin/env bash
set -uo pipefail
with_keyring=$1
shift
daemon=""
if ((with_keyring == 2)); then
  gnome-keyring-daemon --foreground --components=secrets </dev/null >/dev/null 2>&1 &
  daemon=$!
elif ((with_keyring)); then
  printf 'test' | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  daemon=$!
fi
if ((with_keyring)); then
  ready=0
  for _ in $(seq 1 200); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
         org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null |
         grep -q 'boolean true'; then
      ready=1
      break
    fi
    kill -0 "$daemon" 2>/dev/null || break
    sleep 0.05
  done
  # A command that asked for a keyring never runs without one: its tests would meet a desktop
  # without a Secret Service and pass or skip for the wrong reason.
  if ((!ready)); then
    echo "with-keyring.sh: gnome-keyring-daemon did not come up on the private bus" >&2
    kill "$daemon" 2>/dev/null
    exit 1
  fi
fi
"$@"
status=$?
if [ -n "$daemon" ]; then
  kill "$daemon" 2>/dev/null
  wait "$daemon" 2>/dev/null
fi
exit "$status"
EOF
chmod +x "$scratch/inside.sh"

export HOME="$scratch/home"
export XDG_DATA_HOME="$scratch/data"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
unset DISPLAY WAYLAND_DISPLAY GNOME_KEYRING_CONTROL SSH_AUTH_SOCK DBUS_SESSION_BUS_ADDRESS

set +e
dbus-run-session --config-file="$scratch/bus.conf" -- "$scratch/inside.sh" "$with_keyring" "$@"
status=$?
set -e
exit "$status"
