#!/bin/sh
# Stand-in for the authorization program in the self-update tests. It records each request in
# a file of its own under $QUILLMERE_TEST_AUTHORIZATION_LOG (the arguments, each ended by a NUL
# byte), then does what $QUILLMERE_TEST_AUTHORIZATION says:
#   refuse       the user dismisses the prompt: nothing runs, status 126 as the real one gives;
#   grant        the command runs with the right it asked for: the install folder's parent,
#                which the program may not write, is writable while it runs;
#   grant-none   the command runs without that right and meets the refusal itself.
log=$QUILLMERE_TEST_AUTHORIZATION_LOG
printf '%s\0' "$@" >"$log/$(ls "$log" | wc -l)"
for bundle; do :; done
case $QUILLMERE_TEST_AUTHORIZATION in
    refuse) exit 126 ;;
    grant-none) exec "$@" ;;
esac
parent=$(dirname -- "$bundle")
chmod u+w -- "$parent" || exit 127
"$@"
status=$?
chmod u-w -- "$parent"
exit $status
