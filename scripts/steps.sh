#!/usr/bin/env bash
# Shared by the scripts that set up and build (sourced, not run): each long step prints one
# line when it starts, saying what it does and roughly how long it takes, and sends the tools'
# output to one log file; a step that fails shows the end of that log. A script started by
# another one appends to its parent's log (YARL_STEP_LOG).

# use_step_log FILE: logs to FILE unless a parent script's log is in use already.
use_step_log() {
  if [ -z "${YARL_STEP_LOG:-}" ]; then
    export YARL_STEP_LOG=$1
    mkdir -p "$(dirname "$YARL_STEP_LOG")"
    : >"$YARL_STEP_LOG"
    echo "== The tools' output goes to $YARL_STEP_LOG"
  fi
}

# run_step TITLE COMMAND...: prints "== TITLE…" and runs COMMAND with its output in the log.
run_step() {
  local title=$1
  shift
  echo "== $title…"
  echo "== $title" >>"$YARL_STEP_LOG"
  if ! "$@" >>"$YARL_STEP_LOG" 2>&1; then
    {
      echo "== FAILED: $title. The last lines of $YARL_STEP_LOG:"
      tail -n 40 "$YARL_STEP_LOG"
      echo "== The whole output: $YARL_STEP_LOG"
    } >&2
    return 1
  fi
}
