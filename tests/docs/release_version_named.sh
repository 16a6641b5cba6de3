# The package and the Windows zip that README.md and docs/*.md name are those of this release.
set -euo pipefail
source=$1 version=$2
stale=$(grep -HnoE 'gyrolume_[0-9]+\.[0-9]+\.[0-9]+_[a-z0-9]+\.deb|Gyrolume10-[0-9]+\.[0-9]+\.[0-9]+-win32\.zip' \
  "$source/README.md" "$source"/docs/*.md | grep -vE "gyrolume_${version//./\\.}_|Gyrolume10-${version//./\\.}-" || true)
if [[ -n $stale ]]; then
  echo "FAILED: these name another release than $version:"$'\n'"${stale//$source\//}" >&2
  exit 1
fi
echo "the guides name the files of release $version"
