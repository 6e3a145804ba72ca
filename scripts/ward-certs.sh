#!/usr/bin/env bash
# Makes the certificates of a ward: DIR/ca.crt (the ward's own certificate authority),
# DIR/broker.crt and DIR/broker.key (the broker, valid for localhost and 127.0.0.1), and
# DIR/NAME.crt and DIR/NAME.key for every bed or station named. The certificate's common name is
# the identity the broker uses as user name, so NAME is the bed's ID (or the station's).
#
#   scripts/ward-certs.sh DIR NAME...
#
# Existing files are kept: run it again with a new name to add one bed. Keys are 0600; the CA's key
# (DIR/ca.key) signs new identities and belongs on the administrator's computer, not on a bedside.
# For a real ward, set WARD_BROKER_HOSTS to the broker's DNS names and addresses, for example
# WARD_BROKER_HOSTS="DNS:mqtt.ward3.example,IP:10.1.2.3".
set -euo pipefail

if (($# < 2)); then
    echo "usage: $0 DIR NAME..." >&2
    exit 2
fi
dir=$1
shift
days=${WARD_CERT_DAYS:-825}
broker_hosts=${WARD_BROKER_HOSTS:-DNS:localhost,IP:127.0.0.1,IP:::1}

for name in "$@"; do
    if ! [[ "$name" =~ ^[A-Za-z0-9_-]{1,32}$ ]]; then
        echo "$0: '$name' is not a valid ID (1 to 32 characters of A-Z, a-z, 0-9, _ and -)" >&2
        exit 2
    fi
    if [[ "$name" == ca || "$name" == broker ]]; then
        echo "$0: '$name' is reserved for the ward's own files" >&2
        exit 2
    fi
done

umask 077
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

new_key() {
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null
    chmod 600 "$1"
}

if [[ ! -s "$dir/ca.crt" || ! -s "$dir/ca.key" ]]; then
    new_key "$dir/ca.key"
    openssl req -x509 -new -key "$dir/ca.key" -sha256 -days "$days" -subj "/CN=Varnelo ward CA" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -out "$dir/ca.crt"
fi

# sign NAME EXTENSIONS: DIR/NAME.key and DIR/NAME.crt signed by the ward's CA.
sign() {
    local name=$1 extensions=$2 cn=${3:-$1}
    new_key "$dir/$name.key"
    openssl req -new -key "$dir/$name.key" -subj "/CN=$cn" -out "$work/$name.csr"
    printf '%s\n' "$extensions" >"$work/$name.ext"
    openssl x509 -req -in "$work/$name.csr" -CA "$dir/ca.crt" -CAkey "$dir/ca.key" \
        -CAcreateserial -CAserial "$work/ca.srl" -sha256 -days "$days" \
        -extfile "$work/$name.ext" -out "$dir/$name.crt" 2>/dev/null
    chmod 644 "$dir/$name.crt"
}

if [[ ! -s "$dir/broker.crt" || ! -s "$dir/broker.key" ]]; then
    sign broker "basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=serverAuth
subjectAltName=$broker_hosts" localhost
fi

for name in "$@"; do
    if [[ -s "$dir/$name.crt" && -s "$dir/$name.key" ]]; then
        echo "$dir/$name.crt exists; kept"
        continue
    fi
    sign "$name" "basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature
extendedKeyUsage=clientAuth"
done
chmod 644 "$dir/ca.crt"
