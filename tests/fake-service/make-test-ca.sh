#!/bin/sh
# Makes a throw-away certificate authority and a server certificate signed by it, for the fake
# school service's HTTPS listener. Keys are written only into OUT_DIR (a temporary or build
# folder) and are never meant to be committed.
#   make-test-ca.sh OUT_DIR [NAME ...]    NAMEs are host names or IP addresses for the server
set -eu
out=${1:?usage: make-test-ca.sh OUT_DIR [NAME ...]}
shift
[ "$#" -gt 0 ] || set -- localhost 127.0.0.1
mkdir -p "$out"
umask 077

san=""
for name in "$@"; do
  case "$name" in
    *[!0-9.]*) entry="DNS:$name" ;;
    *) entry="IP:$name" ;;
  esac
  san="${san:+$san,}$entry"
done

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
  -subj "/CN=Quillbrook test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
  -keyout "$out/ca.key" -out "$out/ca.crt" 2>/dev/null

openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
  -subj "/CN=$1" -keyout "$out/server.key" -out "$out/server.csr" 2>/dev/null

printf 'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=%s\n' "$san" \
  > "$out/server.ext"
openssl x509 -req -in "$out/server.csr" -CA "$out/ca.crt" -CAkey "$out/ca.key" -CAcreateserial \
  -days 2 -extfile "$out/server.ext" -out "$out/server.crt" 2>/dev/null

rm -f "$out/server.csr" "$out/server.ext" "$out/ca.srl"
chmod 644 "$out/ca.crt" "$out/server.crt"
echo "$out"
