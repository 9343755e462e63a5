# Wine prefixes for the Windows build (sourced; needs common.sh).
#
# One template prefix is made per Wine version and kept in the cache; it is
# never run after it is finished. Build-time tools run in a copy of it
# (wine-tools), and every test in a copy of its own: a prefix has its own
# wineserver, so named kernel objects (the single-instance guard's shared
# memory) and the Windows temporary folder are not shared between tests
# that run in parallel.

wine_version() { WINEDEBUG=-all wine --version | tr -c 'A-Za-z0-9.\n' '-'; }

# The fonts a Windows installation has and Wine lacks, replaced by the
# Chinese font of the build machine (fonts-wqy-microhei), as Wine users do.
font_replacements_reg() {
    local family
    echo 'Windows Registry Editor Version 5.00'
    echo
    echo '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]'
    for family in "Microsoft YaHei" "微软雅黑" "Microsoft YaHei UI" "SimSun" "宋体" \
                  "NSimSun" "新宋体" "SimHei" "黑体" "Microsoft JhengHei" "PMingLiU" "MingLiU" \
                  "MS UI Gothic" "MS Gothic" "Meiryo" "Yu Gothic"; do
        printf '"%s"="WenQuanYi Micro Hei"\n' "$family"
    done
    echo
    # Screen resolution of a Windows desktop at 100 %; a test of another
    # scale factor sets its own (set_prefix_dpi).
    echo '[HKEY_CURRENT_USER\Control Panel\Desktop]'
    echo '"LogPixels"=dword:00000060'
    echo
    # No crash dialog that would wait for a click.
    echo '[HKEY_CURRENT_USER\Software\Wine\WineDbg]'
    echo '"ShowCrashDialog"=dword:00000000'
}

# Prints the template prefix, making it first if needed.
template_prefix() {
    local dir="$cache_dir/wineprefix-$(wine_version)"
    if [ ! -f "$dir/.complete" ]; then
        mkdir -p "$cache_dir"
        (
            flock 9
            [ -f "$dir/.complete" ] && exit 0
            rm -rf "$dir" "$dir.home"
            mkdir -p "$dir.home"
            # An empty HOME: Wine links the profile's Desktop and Documents to
            # the user's own folders when they exist; the tests must write only
            # inside their own folder.
            export HOME="$dir.home" WINEPREFIX="$dir" WINEARCH=win64 WINEDEBUG=-all
            export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
            env -u DISPLAY wineboot -i >/dev/null 2>&1
            font_replacements_reg > "$dir/guijiqi.reg"
            env -u DISPLAY wine regedit /S "$(winepath -w "$dir/guijiqi.reg" 2>/dev/null)" >/dev/null 2>&1
            wineserver -w
            rm -f "$dir/guijiqi.reg"
            rm -rf "$dir.home"
            # The profile's folders as real, empty folders of each copy.
            local link
            find "$dir/drive_c/users" -type l | while read -r link; do
                rm "$link" && mkdir "$link"
            done
            touch "$dir/.complete"
        ) 9>"$cache_dir/.lock-wineprefix"
    fi
    echo "$dir"
}

# Copies the template into DIR (a test's or the build tools' own prefix).
# Wine copies its 600 MB of built-in DLLs into system32; nothing writes them
# after the prefix is made, so the copies share them as hard links.
copy_prefix() {
    local template sys=drive_c/windows/system32
    template=$(template_prefix)
    mkdir -p "$1"
    tar -C "$template" --exclude="./$sys" -cf - . | tar -C "$1" -xf -
    cp -al "$template/$sys" "$1/$sys" 2>/dev/null || cp -a "$template/$sys" "$1/$sys"
}

# Sets the screen resolution (96, 144, 192 ...) of the prefix $WINEPREFIX.
set_prefix_dpi() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -w
}
