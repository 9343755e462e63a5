# Shared by the scripts (sourced): running as root, and Debian's packages.

# Runs the command as root: directly when we are root, else through sudo.
as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# install_missing_packages [--update] PACKAGE...
# Installs those of the packages that are not installed, and skips apt when
# all are. --update refreshes the package lists even then (a new source).
install_missing_packages() {
    local update=0
    if [ "${1:-}" = --update ]; then
        update=1
        shift
    fi
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ] || [ "$update" = 1 ]; then
        export DEBIAN_FRONTEND=noninteractive
        as_root apt-get update -q
    fi
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}
