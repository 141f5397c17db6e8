#!/bin/sh
# Fails when a commit made after this check came in has a subject over 72
# characters: a one-line log must be readable. Older history is left as it
# was written.
#   commit_subjects.sh [REPOSITORY]
set -e
cd "${1:-.}"
if ! git rev-parse --git-dir >/dev/null 2>&1; then
    echo "commit_subjects: not a git checkout, nothing to check"
    exit 0
fi
self=tests/conventions/commit_subjects.sh
since=$(git log --diff-filter=A --format=%H -- "$self" | tail -n 1)
if [ -z "$since" ]; then
    # Not committed yet, or a shallow clone without the commit that added it.
    echo "commit_subjects: the commit that added $self is not in this history, nothing to check"
    exit 0
fi
long=$(git log --format='%h %s' "$since..HEAD" | awk '{ s = substr($0, index($0, " ") + 1) } length(s) > 72')
if [ -n "$long" ]; then
    echo "commit subjects over 72 characters (keep the subject short, the detail in the body):"
    echo "$long"
    exit 1
fi
echo "commit_subjects: $(git rev-list --count "$since..HEAD") commits since $(git log -1 --format=%h "$since"), all subjects at most 72 characters"
