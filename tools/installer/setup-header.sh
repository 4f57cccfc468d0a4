#!/bin/sh
# Quietlight installer: installs the version below for the current user, in a folder of its
# own, and switches one link to it. Its payload, after this header, is a compressed tar of the
# installed tree. Needs only sh, tar, xz, coreutils and flock.
QL_SETUP_VERSION='@VERSION@'
QL_HEADER_LINES=@HEADER_LINES@
QL_PAYLOAD_SIZE=@PAYLOAD_SIZE@
QL_PAYLOAD_SHA256=@PAYLOAD_SHA256@

set -u
umask 022
self=$0
me=@INSTALLER_NAME@

# What the failure path and the signal handler read, as the steps of `main` set it.
staging=          # the unpacked new version, removed on a failure until the switch
lock_busy=0       # another installation holds the lock
made_launcher=0   # this run made bin/quietlight
switched=0        # `current` leads to the new version
interrupted=0     # a signal came after the switch

# ==== what the steps use

usage() {
    cat <<EOF
Usage: sh $me [OPTION]...
Installs Quietlight $QL_SETUP_VERSION for you alone, in ~/.local (or \$QL_PREFIX), and starts
it. Your settings are kept. An installed version that is the same or newer is left in place.

  --prefix DIR      install under DIR instead
  --no-start        do not start Quietlight once it is installed
  --allow-older     from a terminal only: replace an installed version even when it is the
                    same as this one or newer
  --help            show this help and exit

What it did is written to \${XDG_STATE_HOME:-~/.local/state}/quietlight/install.log.
EOF
}

say() {
    printf '%s\n' "$me: $*" >&2
    printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >>"$log" 2>/dev/null
}

# The version refused here, read by the program's start-up check: the old version, started
# again after a refusal, must not offer that version at once (Install, refused, restart, in a
# loop). It is the version the program offered, which may not be this installer's own.
note_refused() {
    [ -n "$state" ] || return 0
    if printf '%s\n' "${QL_OFFERED_VERSION:-$QL_SETUP_VERSION}" >"$state/.refused-version.$$"; then
        sync "$state/.refused-version.$$" 2>/dev/null
        mv -f "$state/.refused-version.$$" "$state/refused-version" && return 0
    fi
    rm -f "$state/.refused-version.$$"
}
forget_refused() { [ -z "$state" ] || rm -f "$state/refused-version"; }

installed_version() { [ -r "$lib/current/version" ] && cat "$lib/current/version"; }

# The processes that run an installed Quietlight of this prefix (the old instance), as their
# /proc/PID/exe links, found by one process (the folders' wildcard characters escaped).
glob_quote() { printf '%s' "$1" | sed 's/[][*?\\]/\\&/g'; }
running_instances() {
    find /proc -mindepth 2 -maxdepth 2 -name exe \
        \( -lname "$(glob_quote "$versions")/*/bin/quietlight*" -o -lname "$(glob_quote "$prefix")/bin/quietlight" \) \
        -print 2>/dev/null
}

has_display() { [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; }

# start_quietlight: starts the installed version through the stable link, in a session of its
# own (it outlives a terminal this installer was run from); its output goes to the log. Sets
# started_pid.
start_quietlight() {
    if command -v setsid >/dev/null 2>&1; then
        setsid "$launcher" </dev/null >>"$log" 2>&1 9>&- &
    else
        nohup "$launcher" </dev/null >>"$log" 2>&1 9>&- &
    fi
    started_pid=$!
}

# wait_instances_end: true once no instance runs, false after the time-out.
wait_instances_end() {
    waited=0
    while [ -n "$(running_instances)" ]; do
        [ "$waited" -lt "$((wait_limit * 5))" ] || return 1
        sleep 0.2
        waited=$((waited + 1))
    done
}

# After a failed update (the update ends the old instance right after starting this
# installer), the installed version is started again once that instance has ended.
restore_old() {
    [ "$interactive" = 0 ] && [ "$no_start" = 0 ] && [ -e "$launcher" ] && has_display || return 0
    wait_instances_end || return 0
    say "starting the installed version $(installed_version) again"
    start_quietlight
}

# The unpacked new version is removed on a failure, unless `current` already leads to it: from
# the switch on, the update is done.
discard_staging() {
    [ -n "$staging" ] || return 0
    [ "$(readlink "$lib/current" 2>/dev/null)" = "versions/${staging##*/}" ] && return 0
    rm -rf -- "$staging"
    staging=
}

# The one failure path: the log (when there is one), stderr, a desktop notification, and the
# installed version started again. Another installation that holds the lock starts what it
# installs itself.
fail() {
    say "installation of Quietlight $QL_SETUP_VERSION failed: $*"
    # An interruption (log-out, Ctrl-C) or another installation holding the lock refuses nothing
    [ "$*" = interrupted ] || [ "$lock_busy" = 1 ] || note_refused
    discard_staging
    # A launcher made by this run for a version that never became current
    [ "$made_launcher" = 1 ] && [ ! -e "$lib/current" ] && rm -f -- "$launcher"
    if command -v notify-send >/dev/null 2>&1; then
        timeout 10 notify-send -a Quietlight -i dialog-error "Quietlight was not updated" "$*" \
            >/dev/null 2>&1
    fi
    [ "$lock_busy" = 1 ] || restore_old
    exit 1
}

# Before the switch an interruption undoes the installation; after it (`current` leads to the
# new version) the installation goes on to its end: the new version starts, or the previous one
# comes back.
# shellcheck disable=SC2317  # run by the trap
on_signal() {
    if [ "$switched" = 1 ] || { [ -n "$staging" ] &&
           [ "$(readlink "$lib/current" 2>/dev/null)" = "versions/${staging##*/}" ]; }; then
        interrupted=1
    else
        fail "interrupted"
    fi
}

# A test's seam: QL_SETUP_STOP_AT=POINT:FILE stops the installer (SIGSTOP) at POINT, its pid in FILE.
stop_at() {
    case ${QL_SETUP_STOP_AT:-} in
        "$1":*) printf '%s\n' "$$" >"${QL_SETUP_STOP_AT#*:}"; kill -STOP "$$" ;;
    esac
}

owned_by_other() {   # the first of the given paths (and what is below them) not owned by uid
    find "$@" ! -user "$uid" -print 2>/dev/null | head -n 1
}

payload() { tail -n +"$((QL_HEADER_LINES + 1))" "$self"; }

# The shared libraries it needs, by Debian package
debian_package() {
    case $1 in
        libwx_baseu*) echo libwxbase3.2-1 ;;
        libwx_*) echo libwxgtk3.2-1 ;;
        libcurl*) echo libcurl4 ;;
        libtinyxml2*) echo libtinyxml2-9 ;;
        libssl*|libcrypto*) echo libssl3 ;;
        libgtk-3*|libgdk-3*) echo libgtk-3-0 ;;
        libglib*|libgio*|libgobject*) echo libglib2.0-0 ;;
        libXss*) echo libxss1 ;;
        libXext*) echo libxext6 ;;
        libX11*) echo libx11-6 ;;
        libwayland-client*) echo libwayland-client0 ;;
        libgtk-layer-shell*) echo libgtk-layer-shell0 ;;
        *) echo "the package providing $1" ;;
    esac
}

switch_to() {   # switch_to versions/NAME
    ln -s "$1" "$lib/.current.$$" && stop_at linked &&
        mv -T "$lib/.current.$$" "$lib/current" && stop_at switched && sync -f "$lib" 2>/dev/null
}

replace_file() {   # replace_file SOURCE TARGET: whole or not at all
    mkdir -p "$(dirname "$2")" && cp "$1" "$2.new.$$" && mv -f "$2.new.$$" "$2" || rm -f "$2.new.$$"
}

remove_previous() {
    for folder in "$versions"/*; do
        [ "$folder" = "$new" ] || rm -rf -- "$folder"
    done
}

done_say() {   # done_say TEXT: the last line of a successful run
    [ "$interrupted" = 0 ] || set -- "$@" "(interrupted after the switch to the new version, which was completed)"
    say "$@"
    exit 0
}

# ==== the steps, in the order `main` runs them

read_options() {
    prefix=${QL_PREFIX:-${HOME:?}/.local}
    no_start=0
    allow_older=0
    while [ $# -gt 0 ]; do
        case $1 in
            --help) usage; exit 0 ;;
            --prefix) [ $# -ge 2 ] || { echo "$me: --prefix needs a folder (see --help)" >&2; exit 2; }
                      prefix=$2; shift ;;
            --prefix=*) prefix=${1#--prefix=} ;;
            --no-start) no_start=1 ;;
            --allow-older) allow_older=1 ;;
            *) echo "$me: unknown option '$1' (see --help)" >&2; exit 2 ;;
        esac
        shift
    done
    [ -n "$prefix" ] || { echo "$me: the prefix is empty" >&2; exit 2; }
    # One spelling of the prefix, with no ".." and no link on the way: it goes into the menu
    # entry, and the running instances are found by the resolved paths of their executables.
    prefix=$(realpath -m -- "$prefix") || { echo "$me: cannot resolve the prefix" >&2; exit 2; }
    case $self in /*) ;; *) self=$PWD/$self ;; esac
}

# A person at a terminal, or the update of a running program (no terminal at all); the places
# it works in. Holds no folder busy from here on (the download folder may be a mount of its own).
find_places() {
    if (: </dev/tty) 2>/dev/null; then interactive=1; else interactive=0; fi
    lib=$prefix/lib/quietlight
    versions=$lib/versions
    launcher=$prefix/bin/quietlight
    link=../lib/quietlight/current/bin/quietlight   # what the launcher holds when this installer made it
    # A relative XDG_STATE_HOME is not valid (the base directory rules say to ignore it).
    state_home=${XDG_STATE_HOME:-}
    case $state_home in /*) ;; *) state_home=$HOME/.local/state ;; esac
    state=$state_home/quietlight
    log=$state/install.log
    wait_limit=${QL_INSTALL_WAIT:-60}
    cd / || exit 1
}

open_log() {
    mkdir -p "$state" 2>/dev/null || state=
    [ -n "$state" ] || { log=/dev/null; echo "$me: cannot create $state_home/quietlight: no log is written" >&2; }
    case ${XDG_STATE_HOME:-/} in
        /*) ;;
        *) say "XDG_STATE_HOME ($XDG_STATE_HOME) is not an absolute path: ignored, as the base directory rules ask" ;;
    esac
}

# It reads its payload from its own file.
check_run_as_file() {
    [ -f "$self" ] && [ -r "$self" ] &&
        [ "$(sed -n '/^QL_SETUP_VERSION=/ { p; q; }' "$self" 2>/dev/null)" = "QL_SETUP_VERSION='$QL_SETUP_VERSION'" ] ||
        fail "run the installer as a file (sh $me), not from a pipe or standard input"
}

# Nothing of the install may belong to another user: as root, files left in a user's folder
# would stop that user's later updates; as a user, they could not be replaced.
check_owner() {
    uid=$(id -u)
    top=$prefix
    while [ ! -e "$top" ] && [ ! -L "$top" ]; do top=$(dirname "$top"); done
    if [ "$top" = "$prefix" ] || [ "$uid" = 0 ]; then
        other=$(find "$top" -maxdepth 0 ! -user "$uid" -print 2>/dev/null)
    else
        other=   # a new prefix in a folder shared with others (/tmp) is the user's own
    fi
    [ -n "$other" ] || other=$(owned_by_other "$lib" "$launcher")
    if [ -n "$other" ]; then
        owner=$(stat -c %U -- "$other" 2>/dev/null) || owner=another user
        fail "$other belongs to $owner, not to $(id -un): run the installer as $owner, or choose another --prefix; nothing was changed"
    fi
}

# Only what this installer made is replaced.
check_launcher() {
    if [ -L "$launcher" ]; then
        [ "$(readlink "$launcher")" = "$link" ] ||
            fail "$launcher is a link to $(readlink "$launcher") that this installer did not make; move it away and run the installer again"
    elif [ -d "$launcher" ]; then
        fail "$launcher is a folder; move it away and run the installer again"
    elif [ -e "$launcher" ]; then
        fail "$launcher is a file that this installer did not make; move it away and run the installer again"
    fi
}

# One installation at a time into this prefix: the lock is in it, taken before any change.
take_lock() {
    mkdir -p "$versions" 2>/dev/null && [ -w "$versions" ] && [ -w "$lib" ] ||
        fail "cannot write to $versions (check the folder's permissions or choose --prefix)"
    lock=$lib/.install.lock
    command -v flock >/dev/null 2>&1 || fail "flock is missing (install util-linux)"
    { command exec 9>>"$lock"; } 2>/dev/null || fail "cannot open the lock file $lock"
    flock -n 9 || { lock_busy=1; fail "another installation of Quietlight is running into $prefix; not starting a second one"; }
    say "installing Quietlight $QL_SETUP_VERSION into $prefix"
}

# What an interrupted installation left: its links, its unpacked files, and the versions that
# `current` does not lead to (the lock is ours, so no other run is using them).
remove_leftovers() {
    target=$(readlink "$lib/current" 2>/dev/null) || target=
    for left in "$lib"/.current.* "$prefix/bin"/.quietlight.* "$versions"/.staging.* "$versions"/*; do
        [ -e "$left" ] || [ -L "$left" ] || continue
        [ "versions/${left##*/}" = "$target" ] && continue
        say "removing $left, left by an interrupted installation"
        rm -rf -- "$left"
    done
}

# Unpacks beside the other versions (same file system, so moving it in is atomic).
unpack() {
    staging=$versions/.staging.$$
    mkdir "$staging" || fail "cannot create $staging"
    size=$(payload | wc -c) || fail "cannot read $self"
    [ "$size" -eq "$QL_PAYLOAD_SIZE" ] ||
        fail "the installer is damaged: its payload has $size bytes of $QL_PAYLOAD_SIZE (download it again)"
    sum=$(payload | sha256sum) || fail "cannot read $self"
    [ "${sum%% *}" = "$QL_PAYLOAD_SHA256" ] || fail "the installer is damaged: its payload's checksum is wrong"
    payload | xz -dc | tar -xf - -C "$staging" 2>>"$log" || fail "cannot unpack into $staging (is the disk full?)"
    printf '%s\n' "$QL_SETUP_VERSION" >"$staging/version" || fail "cannot write into $staging"
}

check_libraries() {
    command -v ldd >/dev/null 2>&1 || return 0
    missing=$(for program in "$staging/bin/quietlight" "$staging"/libexec/quietlight/*; do
                  ldd "$program" 2>/dev/null
              done | awk '/=> not found/ { print $1 }' | sort -u)
    if [ -n "$missing" ]; then
        packages=$(for so in $missing; do debian_package "$so"; done | sort -u | tr '\n' ' ')
        fail "libraries that Quietlight needs are missing ($(printf '%s' "$missing" | tr '\n' ' ')); install them with: sudo apt install ${packages% }"
    fi
}

# Never a downgrade (unless a person asks for it at a terminal).
check_newer() {
    old=$(installed_version) || old=
    [ -n "$old" ] || return 0
    order=$("$staging/libexec/quietlight/quietlight-version-order" "$QL_SETUP_VERSION" "$old") ||
        fail "cannot compare $QL_SETUP_VERSION with the installed $old"
    if [ "$order" -le 0 ]; then
        if [ "$allow_older" = 1 ] && [ "$interactive" = 1 ]; then
            say "replacing the installed $old with $QL_SETUP_VERSION, as asked"
        elif [ "$allow_older" = 1 ]; then
            fail "--allow-older is only taken from a person at a terminal"
        else
            fail "Quietlight $old is installed, the same as or newer than $QL_SETUP_VERSION; nothing was changed"
        fi
    fi
}

# The old instance ends first (the update ends it right after starting this installer).
wait_old_instance() {
    wait_instances_end ||
        fail "Quietlight is still running after ${wait_limit} s; quit it and run the installer again"
}

# Moves the new version in beside the others, then switches to it with one rename; the stable
# link is made before the switch on a first install (it leads nowhere until then).
switch_to_new() {
    name=$(printf '%s' "$QL_SETUP_VERSION" | tr -c 'A-Za-z0-9.' '-')
    [ -e "$versions/$name" ] && name=$name.$(date +%s)
    sync -f "$staging" 2>/dev/null
    mv -T "$staging" "$versions/$name" || fail "cannot move the new version into $versions"
    staging=$versions/$name                       # removed again on a failure until the switch
    previous=$(readlink "$lib/current" 2>/dev/null) || previous=
    if [ ! -L "$launcher" ]; then
        mkdir -p "$prefix/bin" && ln -s "$link" "$prefix/bin/.quietlight.$$" &&
            mv -T "$prefix/bin/.quietlight.$$" "$launcher" ||
            { rm -f "$prefix/bin/.quietlight.$$"; fail "cannot create $launcher"; }
        made_launcher=1
    fi
    switch_to "versions/$name" || { rm -f "$lib/.current.$$"; fail "cannot switch $lib/current to the new version"; }
    switched=1
    staging=
    forget_refused
    new=$versions/$name
}

# The applications menu: entry (running the stable link), icons, AppStream data.
update_menu() {
    exec_value=$(printf '%s' "$launcher" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
    # GLib looks the program up before it turns %% back into %, and refuses an entry whose
    # program it cannot find: a path holding a % is given to env instead.
    case $launcher in *%*) exec_value="env \"$exec_value\"" ;; *) exec_value="\"$exec_value\"" ;; esac
    entry=share/applications/org.quietlight.Quietlight.desktop
    if [ -f "$new/$entry" ]; then
        QL_EXEC=$exec_value awk '/^Exec=/ { print "Exec=" ENVIRON["QL_EXEC"]; next } { print }' \
            "$new/$entry" >"$new/$entry.menu" && replace_file "$new/$entry.menu" "$prefix/$entry"
        rm -f "$new/$entry.menu"
    fi
    (cd "$new" && find share/icons share/metainfo -type f 2>/dev/null) | while IFS= read -r file; do
        replace_file "$new/$file" "$prefix/$file"
    done
}

# Starts it; the previous version stays until the new one has started, and comes back when the
# new one fails to start.
start_new() {
    if [ "$no_start" = 1 ] || ! has_display; then
        [ "$no_start" = 1 ] || say "no graphical display: Quietlight is installed but not started"
        remove_previous
        done_say "installed Quietlight $QL_SETUP_VERSION in $prefix"
    fi
    start_quietlight
    check=${QL_START_CHECK:-5}
    ticks=0
    while kill -0 "$started_pid" 2>/dev/null && [ "$ticks" -lt "$((check * 5))" ]; do
        sleep 0.2
        ticks=$((ticks + 1))
    done
    if ! kill -0 "$started_pid" 2>/dev/null; then
        status=0
        wait "$started_pid" || status=$?
        if [ "$status" -ne 0 ]; then
            if [ -n "$previous" ] && [ -e "$lib/$previous" ]; then
                switch_to "$previous"
                rm -rf -- "$new"
                fail "Quietlight $QL_SETUP_VERSION did not start (status $status); the previous version is back"
            fi
            fail "Quietlight $QL_SETUP_VERSION did not start (status $status)"
        fi
    fi
    remove_previous
    done_say "installed Quietlight $QL_SETUP_VERSION in $prefix and started it"
}

# Started by the program from its private folder, the installer is the only one left to remove
# its own file, once it ends, however it ends (the program ended before it).
# shellcheck disable=SC2317  # run by the trap
remove_self() {
    [ "${QL_INSTALLER_REMOVE_SELF:-}" = 1 ] && rm -f -- "$self"
    return 0
}

# ==== main

main() {
    trap remove_self EXIT
    read_options "$@"
    find_places
    open_log
    trap on_signal HUP INT TERM
    check_run_as_file
    check_owner
    check_launcher
    take_lock           # nothing changes before the lock is held
    remove_leftovers
    unpack
    check_libraries
    check_newer
    wait_old_instance
    switch_to_new       # from here on the update is done, whatever comes
    update_menu
    start_new
}

main "$@"
# shellcheck disable=SC2317  # reached only if main returned
exit 1   # main ends the run itself: the payload below is never read as commands
