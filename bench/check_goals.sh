#!/usr/bin/env bash
# Checks the goals of bench/goals.txt against the figures the benchmarks kept.
#
#   bench/check_goals.sh [FIGURES...]   (default bench/results/run.figures and wayland.figures,
#                                        those that exist)
#
# Prints one line for each goal missed and exits 1, or one line saying how many were met. A goal
# whose figures come from a file not given (the X11 goals when only wayland.sh ran) is left out;
# one whose figure is missing from a file given, or that needs a before figure the run had not,
# is missed. GOALS names another goals file.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
goals=${GOALS:-$here/goals.txt}
if (($# == 0)); then
    for f in "$here/results/run.figures" "$here/results/wayland.figures"; do
        [[ -e $f ]] && set -- "$@" "$f"
    done
    (($#)) || { echo "check_goals: no figures: run bench/run.sh or bench/wayland.sh" >&2; exit 2; }
fi
for f in "$@"; do [[ -r $f ]] || { echo "check_goals: cannot read $f" >&2; exit 2; }; done
[[ -r $goals ]] || { echo "check_goals: cannot read $goals" >&2; exit 2; }

awk '
    FNR == 1 { file++ }
    file == 1 { sub(/#.*/, ""); if (NF) goal[++n] = $0; next }
    NF == 3 { value[$1, $2] = $3; split($1, part, "."); measured[part[1]] = 1 }
    function fail(text) { missed++; print "missed: " text }
    END {
        for (i = 1; i <= n; i++) {
            split(goal[i], g, " ")
            name = g[1]; op = g[2]; bound = g[3]; rel = g[4]; abs = g[5] + 0
            sub(/%$/, "", rel); rel += 0
            split(name, part, ".")
            if (!(part[1] in measured)) continue
            checked++
            if (!((name, "after") in value)) { fail(name ": not measured"); continue }
            v = value[name, "after"]
            if (v == "NA") { fail(name ": not measured (NA)"); continue }
            if (bound == "before") {
                if (!((name, "before") in value) || value[name, "before"] == "NA") {
                    fail(name " = " v ": no before figure to compare with (name the before build)")
                    continue
                }
                b = value[name, "before"]
                limit = (op == "<=") ? b * (1 + rel / 100) + abs : b * (1 - rel / 100) - abs
                how = sprintf(" (before %s, margin %s%% + %s)", b, rel, abs)
            } else { limit = bound + 0; how = "" }
            ok = (op == "<=") ? (v + 0 <= limit) : (v + 0 >= limit)
            if (!ok)
                fail(sprintf("%s = %s, goal %s %.1f%s", name, v, op == "<=" ? "≤" : "≥", limit, how))
        }
        if (checked == 0) { print "check_goals: no goal has figures here"; exit 2 }
        if (missed) exit 1
        printf "goals met: %d of %d\n", checked, checked
    }' "$goals" "$@"
