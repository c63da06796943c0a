#!/usr/bin/env bash
# Runs one .phpt file through run-tests.php (the arguments) and fails when the test was
# skipped for a reason that is not listed in $YARL_EXPECTED_SKIPS (one reason a line,
# "#" comments): a test that is skipped without anyone expecting it tests nothing.
set -uo pipefail
output=$("$@" 2>&1)
status=$?
printf '%s\n' "$output"
[ "$status" -eq 0 ] || exit "$status"
# run-tests.php writes "SKIP <title> [<file>] reason: <reason>", coloured, after a progress
# text that ends in a carriage return.
while IFS= read -r reason; do
    if ! grep -v '^#' "$YARL_EXPECTED_SKIPS" | grep -qxF -- "$reason"; then
        echo "Unexpected skip (not in $YARL_EXPECTED_SKIPS): $reason"
        exit 1
    fi
done < <(printf '%s\n' "$output" | tr '\r' '\n' | sed 's/\x1b\[[0-9;]*m//g' | sed -n 's/^.*SKIP .* reason: //p')
exit 0
