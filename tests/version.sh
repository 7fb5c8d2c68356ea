#!/usr/bin/env bash
# The version is kept in one place, project() in CMakeLists.txt; the package's change log and
# the AppStream release must say the same. version.sh CHANGELOG METAINFO VERSION
set -uo pipefail
changelog=$1
metainfo=$2
version=$3
failures=0
logged=$(sed -n '1s/^zelm (\([^)]*\)).*/\1/p' "$changelog")
if [[ $logged != "$version" ]]; then
    echo "FAIL: debian/changelog says ${logged:-nothing}, CMakeLists.txt says $version"
    failures=1
fi
released=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$metainfo" | head -n 1)
if [[ $released != "$version" ]]; then
    echo "FAIL: the AppStream release is ${released:-missing}, CMakeLists.txt says $version"
    failures=1
fi
((failures == 0)) && echo "version $version everywhere"
exit $failures
