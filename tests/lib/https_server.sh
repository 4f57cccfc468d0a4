# shellcheck shell=bash
#
# A real HTTPS server on loopback for the network tests, the desktop tests and the benchmark:
# nginx from the distribution, run as a plain process (no daemon, no master), with
# certificates from a test authority made at test time.
#
# Sourced:
#   https_pki DIR            makes the test authority and the certificates in DIR:
#                            ca.pem (the authority to trust), localhost.{pem,key} (signed by
#                            it, for localhost and 127.0.0.1), otherhost.{pem,key} (signed by
#                            it, for another host name) and untrusted.{pem,key} (self-signed
#                            for localhost).
#   https_start DIR PKI [PORT]
#                            serves DIR/www (created) with the certificates of PKI. Ports, in
#                            DIR/ports.env and in the shell: HTTPS_PORT (PORT, or a free one;
#                            localhost.pem), UNTRUSTED_PORT, WRONGHOST_PORT, HTTP_PORT (plain).
#                            On HTTPS_PORT: /redirect/X answers 302 to /X, /to-http/X 302 to
#                            http://127.0.0.1:HTTP_PORT/X, /hops/x/x/.../X redirects once per
#                            x/ before it sends X, /slow/X sends X at 16 KiB/s,
#                            /chunked/X sends X without a length; /download/ is sent at
#                            HTTPS_DOWNLOAD_RATE bytes a second (nginx's units, e.g. 100k)
#                            when that is set. Pid in HTTPS_PID.
#   https_stop DIR           stops it (by the pid it was started with) and waits.
# Or as a command: https_server.sh pki DIR | serve DIR PKI [PORT] (nginx in the foreground)

_https_free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

_https_cert() {   # DIR NAME SUBJECT_ALT_NAMES [self]
    local dir=$1 name=$2 san=$3 self=${4:-}
    openssl ecparam -name prime256v1 -genkey -noout -out "$dir/$name.key" 2>/dev/null
    if [[ $self == self ]]; then
        openssl req -x509 -new -key "$dir/$name.key" -subj "/CN=localhost" -days 2 \
            -addext "subjectAltName=$san" -out "$dir/$name.pem" 2>/dev/null
    else
        openssl req -new -key "$dir/$name.key" -subj "/CN=${san#DNS:}" -out "$dir/$name.csr" 2>/dev/null
        printf 'subjectAltName=%s\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' "$san" \
            >"$dir/$name.ext"
        openssl x509 -req -in "$dir/$name.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
            -CAcreateserial -days 2 -extfile "$dir/$name.ext" -out "$dir/$name.pem" 2>/dev/null
    fi
}

https_pki() {
    local dir=$1
    mkdir -p "$dir"
    openssl ecparam -name prime256v1 -genkey -noout -out "$dir/ca.key" 2>/dev/null
    openssl req -x509 -new -key "$dir/ca.key" -subj "/CN=Quietlight Test Authority" -days 2 \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
        -out "$dir/ca.pem" 2>/dev/null
    _https_cert "$dir" localhost "DNS:localhost,IP:127.0.0.1"
    _https_cert "$dir" otherhost "DNS:otherhost.invalid"
    _https_cert "$dir" untrusted "DNS:localhost,IP:127.0.0.1" self
    [[ -s $dir/localhost.pem && -s $dir/otherhost.pem && -s $dir/untrusted.pem ]]
}

_https_answers() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

_https_alive() { [[ -n $1 ]] && kill -0 "$1" 2>/dev/null && ! grep -q '^State:.*Z' "/proc/$1/status" 2>/dev/null; }

# Chooses the ports (PORT for the main one when given) and writes DIR/nginx.conf and
# DIR/ports.env.
_https_config() {
    local dir=$1 pki=$2 fixed=${3:-}
    mkdir -p "$dir"/{www,logs,tmp}
    HTTPS_PORT=${fixed:-$(_https_free_port)}
    UNTRUSTED_PORT=$(_https_free_port)
    WRONGHOST_PORT=$(_https_free_port)
    HTTP_PORT=$(_https_free_port)
    cat >"$dir/nginx.conf" <<CONF
daemon off;
master_process off;
pid "$dir/nginx.pid";
error_log "$dir/logs/error.log" warn;
events { worker_connections 64; }
http {
    access_log "$dir/logs/access.log";
    client_body_temp_path "$dir/tmp/body";
    proxy_temp_path "$dir/tmp/proxy";
    fastcgi_temp_path "$dir/tmp/fastcgi";
    uwsgi_temp_path "$dir/tmp/uwsgi";
    scgi_temp_path "$dir/tmp/scgi";
    types { text/xml xml; text/html html; }
    default_type application/octet-stream;
    sendfile on;
    ssl_protocols TLSv1.2 TLSv1.3;
    server {
        listen 127.0.0.1:$HTTPS_PORT ssl;
        server_name localhost;
        ssl_certificate "$pki/localhost.pem";
        ssl_certificate_key "$pki/localhost.key";
        root "$dir/www";
        location /redirect/ { rewrite ^/redirect/(.*)\$ /\$1 redirect; }
        location /to-http/ { rewrite ^/to-http/(.*)\$ http://127.0.0.1:$HTTP_PORT/\$1 redirect; }
        location /hops/ { alias "$dir/www/"; rewrite ^/hops/x/(.*)\$ /hops/\$1 redirect; }
        location /download/ { limit_rate ${HTTPS_DOWNLOAD_RATE:-0}; }
        location /slow/ { alias "$dir/www/"; limit_rate 16k; }
        location /chunked/ { alias "$dir/www/"; sub_filter_types *; sub_filter 'no-such-text-$$' ''; }
    }
    server {
        listen 127.0.0.1:$UNTRUSTED_PORT ssl;
        ssl_certificate "$pki/untrusted.pem";
        ssl_certificate_key "$pki/untrusted.key";
        root "$dir/www";
    }
    server {
        listen 127.0.0.1:$WRONGHOST_PORT ssl;
        ssl_certificate "$pki/otherhost.pem";
        ssl_certificate_key "$pki/otherhost.key";
        root "$dir/www";
    }
    server {
        listen 127.0.0.1:$HTTP_PORT;
        root "$dir/www";
    }
}
CONF
    printf 'HTTPS_PORT=%s\nUNTRUSTED_PORT=%s\nWRONGHOST_PORT=%s\nHTTP_PORT=%s\n' \
        "$HTTPS_PORT" "$UNTRUSTED_PORT" "$WRONGHOST_PORT" "$HTTP_PORT" >"$dir/ports.env"
}

_https_all_answer() {
    _https_answers "$HTTPS_PORT" && _https_answers "$HTTP_PORT" &&
        _https_answers "$UNTRUSTED_PORT" && _https_answers "$WRONGHOST_PORT"
}

https_start() {
    local dir=$1 pki=$2 fixed=${3:-} try i
    for try in 1 2 3; do
        _https_config "$dir" "$pki" "$fixed"
        # A child of the calling shell, which reaps it in https_stop.
        nginx -p "$dir/" -c "$dir/nginx.conf" >"$dir/logs/nginx.out" 2>&1 </dev/null &
        HTTPS_PID=$!
        echo "$HTTPS_PID" >"$dir/server.pid"
        for (( i = 0; i < 200; i++ )); do
            _https_alive "$HTTPS_PID" || break
            _https_all_answer && return 0
            sleep 0.05
        done
        https_stop "$dir"
        echo "https_server: nginx did not come up (try $try): $(tail -n 3 "$dir/logs/error.log" "$dir/logs/nginx.out" 2>/dev/null)" >&2
    done
    return 1
}

https_stop() {
    local dir=$1 pid i
    [[ -r $dir/server.pid ]] || return 0
    read -r pid <"$dir/server.pid"
    rm -f "$dir/server.pid"
    [[ -n $pid ]] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    for (( i = 0; i < 100; i++ )); do
        _https_alive "$pid" || break
        sleep 0.05
    done
    _https_alive "$pid" && kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
    return 0
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
    set -euo pipefail
    case ${1:-} in
        pki) https_pki "$2" ;;
        # Runs nginx in the foreground in place of this script, for a caller that starts it as
        # its own child (and waits for the ports of DIR/ports.env to answer).
        serve) _https_config "$2" "$3" "${4:-}"
               exec nginx -p "$2/" -c "$2/nginx.conf" ;;
        *) echo "usage: $0 pki DIR | serve DIR PKI [PORT]" >&2; exit 2 ;;
    esac
fi
