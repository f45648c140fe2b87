#!/bin/sh
# preemptible-data.sh NM OUTPUT OBJECT...
#
# Writes the dynamic list of vardek_app: the data symbols that its objects define and that other
# modules may define too, which must stay preemptible so that the program, the tests and the
# libraries loaded later all use one of each: inline variables (the providers, the guards of
# function statics, Qt's metatype interfaces: "u"), and initialised or zeroed data of its own
# ("D", "B", "R", the moc's static meta-objects among them). Every other symbol binds to the
# library's own definition at link time: its functions (as -Bsymbolic-functions did) and the
# virtual tables and type information of its classes, which then need no symbol look-up when the
# library is loaded. (Type information is compared by name where the C++ runtime compares it.)
set -e
nm=$1
output=$2
shift 2
{
    echo '{'
    "$nm" --defined-only -P "$@" | awk '$2 == "u" || $2 == "D" || $2 == "B" || $2 == "R" { print "  \"" $1 "\";" }' | sort -u
    echo '};'
} > "$output.tmp"
mv "$output.tmp" "$output"
