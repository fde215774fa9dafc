#!/bin/sh
# Renders the man page and fails on any warning groff gives; skips without groff.
command -v groff >/dev/null 2>&1 || { echo "groff not found"; exit 77; }
page="$1"
warnings=$(groff -man -ww -Tutf8 "$page" 2>&1 >/dev/null) || { echo "$warnings"; exit 1; }
if [ -n "$warnings" ]; then
    echo "$warnings"
    exit 1
fi
# A page that renders to nothing would pass the check above.
groff -man -Tutf8 -P-cbou "$page" 2>/dev/null | grep -q "EXIT STATUS" || { echo "no EXIT STATUS"; exit 1; }
