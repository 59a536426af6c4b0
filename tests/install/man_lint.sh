#!/usr/bin/env bash
# The manual page must format without a single warning.
set -u
page=$1
ran=0
if command -v groff >/dev/null 2>&1; then
    out=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    [ -z "$out" ] || { echo "FAILED: groff warns:"; echo "$out"; exit 1; }
    ran=1
fi
if command -v mandoc >/dev/null 2>&1; then
    out=$(mandoc -Tlint -Wstyle "$page" 2>&1)
    [ -z "$out" ] || { echo "FAILED: mandoc warns:"; echo "$out"; exit 1; }
    ran=1
fi
if [ $ran -eq 0 ]; then
    echo "SKIPPED: neither groff nor mandoc is installed to check the manual page"
    exit 77
fi
echo "ok"
