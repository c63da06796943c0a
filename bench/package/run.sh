#!/usr/bin/env bash
# Package inspection: YarlDeploymentPackage (construction, getInfo, getRequiredParams)
# against ZipArchive (open, getFromName of descriptor, EULA and icon, simplexml_load_string
# of the descriptor) on one generated package of about 2,000 members.
#
#   BENCH_BUILD_DIR=<build dir> bash bench/package/run.sh
#
# Two cases, each with its rows. First call in a fresh process: every round starts one PHP
# process per side that inspects once, so nothing read earlier is held in memory. Per
# request in a running server: every round starts one PHP process per side that inspects
# many times, each time with new objects (the module caches nothing between them), and
# reports the median of its inspections after as many untimed ones. The clock runs inside
# the process around the calls only; rows give the median over the rounds. The sides
# alternate in order from round to round, and one untimed pass first brings the package
# and the libraries of both sides into the page cache. BENCH_QUICK=1 runs fewer rounds
# and inspections.
#
# libzip converts every entry's DOS time with mktime, and glibc checks /etc/localtime on
# each call when TZ is unset; so ZipArchive's time depends on TZ, and both settings are
# measured, each with its own row. Markdown table rows go to stdout, progress to stderr.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${BENCH_BUILD_DIR:?set BENCH_BUILD_DIR to a build directory with yarl_deployment built}
module=$build/src/ext/phpext/yarl_deployment.so
rounds=21
inspections=101
if [ "${BENCH_QUICK:-0}" = 1 ]; then
    rounds=3
    inspections=11
fi
GOAL=0.25

log() { echo "package bench: $*" >&2; }

[ -f "$module" ] || { log "no module at $module"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tmp" "$work/log"

php_cmd=(php -n -d "extension=$module" -d extension=zip -d extension=simplexml
         -d "yarl.temp_dir=$work/tmp" -d "yarl.log_dir=$work/log")
if ! "${php_cmd[@]}" -r 'exit(class_exists("ZipArchive") && function_exists("simplexml_load_string") ? 0 : 1);'; then
    log "PHP lacks ZipArchive or SimpleXML: install php8.2-zip and php8.2-xml"
    exit 1
fi

package=$work/package.zip
log "generating the package"
python3 "$here/make_package.py" "$package"
members=$(python3 -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).namelist()))' "$package")
log "$members members, $(( $(stat -c %s "$package") / 1024 )) KiB"

# One PHP process of a side, in the environment and with the inspection count that run_row
# sets (none: one inspection); prints nanoseconds. The handler leaves its (empty) temporary
# directory behind, which is removed so that every round starts alike.
measure() {
    local status=0
    env "${row_env[@]}" TMPDIR="$work/tmp" "${php_cmd[@]}" "$here/measure.php" "$1" "$package" $row_count || status=$?
    rm -rf "${work:?}/tmp/"*
    return $status
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ms() { awk -v ns="$1" 'BEGIN { printf "%.2f ms", ns / 1e6 }'; }

# run_row <label> <inspections per process, or "" for one> <env arguments...>: one table
# row, both sides run under env <arguments>.
run_row() {
    local label=$1
    row_count=$2
    shift 2
    row_env=("$@")
    local ours=() theirs=()
    cat "$package" > /dev/null
    measure ours > /dev/null
    measure ziparchive > /dev/null
    for ((round = 1; round <= rounds; round++)); do
        if ((round % 2)); then
            ours+=("$(measure ours)")
            theirs+=("$(measure ziparchive)")
        else
            theirs+=("$(measure ziparchive)")
            ours+=("$(measure ours)")
        fi
        log "$label: round $round/$rounds: ours $(ms "${ours[-1]}"), ZipArchive $(ms "${theirs[-1]}")"
    done
    local ours_median theirs_median
    ours_median=$(printf '%s\n' "${ours[@]}" | median)
    theirs_median=$(printf '%s\n' "${theirs[@]}" | median)
    awk -v what="$label" -v ours="$ours_median" -v theirs="$theirs_median" -v goal="$GOAL" 'BEGIN {
        ratio = ours / theirs
        printf "| %s | %.2f ms | ZipArchive | %.2f ms | %.2f× time | ≤ %.2f× time | %s |\n",
               what, ours / 1e6, theirs / 1e6, ratio, goal, (ratio <= goal) ? "yes" : "no"
    }'
}

what="inspect a $members-member package (open, name, version, EULA, icon, parameters"
run_row "$what; first call in a fresh process), TZ unset" "" -u TZ
run_row "$what; first call in a fresh process), TZ=UTC" "" TZ=UTC
run_row "$what; per request in a running server), TZ unset" "$inspections" -u TZ
run_row "$what; per request in a running server), TZ=UTC" "$inspections" TZ=UTC
