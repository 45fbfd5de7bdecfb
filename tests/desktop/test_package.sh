#!/usr/bin/env bash
# test_package.sh PACKAGE_DIR VERSION: checks the Debian package made there. Its
# dependencies cover every library the program links, and the fonts; unpacked into a fresh folder, it
# holds nothing outside /usr and passes the checks of an installed program.
set -euo pipefail
source "$(dirname "$0")/common.sh"
version=$2
debs=("$1/vantor_${version}"-*_"$(dpkg --print-architecture)".deb)
deb=${debs[0]}
[[ -f $deb ]] || fail "no package $deb"

outside=$(dpkg-deb -c "$deb" | awk '{print $6}' | grep -v -e '^\./$' -e '^\./usr/' || true)
[[ -z $outside ]] || fail "the package puts files outside /usr: $outside"

root=$scratch/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/libexec/vantor/vantor

# Each library the program asks for must come from a package the package depends on.
depends=$(dpkg-deb -f "$deb" Depends)
depended=" $(sed -E 's/ *\([^)]*\)//g; s/ *[,|] */ /g' <<<"$depends") "
needed=$(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p')
[[ -n $needed ]] || fail "readelf finds no libraries in $program"
for library in $needed; do
    owners=$(dpkg -S "*/$library" | sed 's/: .*//; s/:[a-z0-9]*//g; s/, /\n/g' | sort -u) ||
        fail "no installed package holds $library"
    covered=no
    for owner in $owners; do
        [[ $depended == *" $owner "* ]] && covered=yes
    done
    [[ $covered == yes ]] || fail "$library ($owners) is not among the dependencies: $depends"
done

[[ $depended == *" fonts-liberation2 "* ]] || fail "the package does not depend on its fonts"
[[ $(dpkg-deb -f "$deb" Homepage) == http* ]] || fail "the package names no homepage"
[[ $(dpkg-deb -f "$deb" Recommends) == *qt6-wayland* ]] || fail "the package does not recommend Qt's Wayland platform"

bash "$(dirname "$0")/check_installed.sh" "$root/usr" "$version"
