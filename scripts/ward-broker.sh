#!/usr/bin/env bash
# Runs Mosquitto in the foreground on 127.0.0.1:PORT with the ward's shipped configuration
# (packaging/ward/mosquitto.conf and acl) and the certificates in DIR (made by
# scripts/ward-certs.sh). For tests and demonstrations on one computer; Ctrl+C or SIGTERM stops it.
#
#   scripts/ward-broker.sh DIR PORT
#
# The broker's persistence file is kept in DIR, so that a restart with the same DIR keeps the
# sessions and the queued events. WARD_ACL names another ACL file (a test's own, for example).
# WARD_PASSWORDS names a Mosquitto password file (made with mosquitto_passwd): the listener then
# takes a user name and password over TLS instead of a client certificate.
set -euo pipefail

if (($# != 2)); then
    echo "usage: $0 DIR PORT" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "$1" && pwd)
port=$2
if ! [[ "$port" =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
    echo "$0: '$port' is not a port number" >&2
    exit 2
fi
for file in ca.crt broker.crt broker.key; do
    [[ -s "$dir/$file" ]] || { echo "$0: $dir/$file is missing (scripts/ward-certs.sh makes it)" >&2; exit 2; }
done
mosquitto=${MOSQUITTO:-$(command -v mosquitto || echo /usr/sbin/mosquitto)}
acl=${WARD_ACL:-$here/packaging/ward/acl}

umask 077
conf="$dir/mosquitto-$port.conf"
# The shipped file, with the listener on loopback only and the paths pointing into DIR.
sed -e "s|^listener 8883\$|listener $port 127.0.0.1|" \
    -e "s|/etc/mosquitto/varnelo/acl|$acl|" \
    -e "s|/etc/mosquitto/varnelo/|$dir/|g" \
    -e "s|^persistence_location .*|persistence_location $dir/|" \
    "$here/packaging/ward/mosquitto.conf" >"$conf"
if [[ -n "${WARD_PASSWORDS:-}" ]]; then
    [[ -s "$WARD_PASSWORDS" ]] || { echo "$0: $WARD_PASSWORDS is missing or empty" >&2; exit 2; }
    sed -i -e "s|^require_certificate true\$|require_certificate false|" \
        -e "s|^use_identity_as_username true\$|use_identity_as_username false|" "$conf"
    echo "password_file $WARD_PASSWORDS" >>"$conf"
fi
# Run as root (a container), the broker would switch to the mosquitto user and then fail to read
# the 0600 key: keep the invoking user instead.
if ((EUID == 0)); then
    echo "user root" >>"$conf"
fi
exec "$mosquitto" -c "$conf"
