#!/bin/sh
# Renders every page in the man folder given, of sections 1 and 5, and fails on any warning
# groff gives or on a page of section 1 without an EXIT STATUS section; skips without groff.
command -v groff >/dev/null 2>&1 || { echo "groff not found"; exit 77; }

# 0 when page renders without a warning and, in section 1, has an EXIT STATUS section.
checkpage() {
    warnings=$(groff -man -ww -Tutf8 "$1" 2>&1 >/dev/null) || { echo "$warnings"; return 1; }
    if [ -n "$warnings" ]; then
        echo "$warnings"
        return 1
    fi
    # A page that renders to nothing would pass the check above; a file format has no
    # exit status, but its page has a DESCRIPTION.
    if [ "${1%.5}" != "$1" ]; then
        groff -man -Tutf8 -P-cbou "$1" 2>/dev/null | grep -q "DESCRIPTION" && return 0
        echo "no DESCRIPTION"
        return 1
    fi
    if ! groff -man -Tutf8 -P-cbou "$1" 2>/dev/null | grep -q "EXIT STATUS"; then
        echo "no EXIT STATUS"
        return 1
    fi
}

status=0
pages=0
for page in "$1"/*.1 "$1"/*.5; do
    [ -f "$page" ] || continue
    pages=$((pages + 1))
    if checkpage "$page"; then
        echo "$page renders without warnings"
    else
        echo "$page fails"
        status=1
    fi
done
[ "$pages" -gt 0 ] || { echo "no man page in $1"; exit 1; }
exit $status
