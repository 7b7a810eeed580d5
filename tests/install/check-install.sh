#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses the installed programs as a user
# would, from another folder: the batch program simulates and analyses a survey with an
# HTML report (whose style sheet and logo come from share/veltrano), and the application
# starts offscreen on the workspace, given as a file URI, and quits by itself. Then the
# desktop entry, metainfo, file type (both workspace variants) and manual pages.
# Usage: check-install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in appstreamcli desktop-file-validate update-desktop-database update-mime-database xdg-mime mimetype man; do
  command -v "$tool" >/dev/null || { echo "check-install: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix=$tmp/prefix
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log"
cli=$prefix/bin/veltrano-cli
app=$prefix/bin/veltrano
cd "$tmp"
unset VELTRANO_DATA_DIR DISPLAY WAYLAND_DISPLAY
# The application keeps its recent files in the settings: keep the user's own untouched.
export XDG_CONFIG_HOME=$tmp/config XDG_CACHE_HOME=$tmp/cache

# Versions: the same text from both programs.
cli_version=$("$cli" --version)
app_version=$("$app" --version)
[[ "$cli_version" =~ ^veltrano-cli\ [0-9]+\.[0-9]+\.[0-9]+ ]] || fail "veltrano-cli --version printed '$cli_version'"
[[ "${app_version#veltrano }" == "${cli_version#veltrano-cli }" ]] || fail "versions differ: '$app_version', '$cli_version'"

# The batch program's main job, with the report's data files from the installation.
"$cli" simulate --kind gps --out survey --seed 2 >/dev/null
"$cli" analyse survey/drive.klf --map survey/town.gpf --quiet --workspace out/survey.vws --variant C \
  --html-report out/report.html --summary out/summary.json
grep -q 'href="report/report.css"' out/report.html || fail "the report does not link its style sheet"
cmp -s out/report/report.css "$prefix/share/veltrano/report.css" || fail "the report's style sheet is not the installed one"
[[ -s out/report/Logo.bmp ]] || fail "the report has no logo"
"$cli" open out/survey.vws --quiet --workspace out/survey-g.vws --variant G

# The application on the workspace, offscreen; it saves a picture of itself and quits.
QT_QPA_PLATFORM=offscreen timeout 120 "$app" --screenshot "$tmp/shot.png" "file://$tmp/out/survey.vws" \
  || fail "the application did not quit by itself with status 0"
[[ -s shot.png ]] || fail "the application saved no picture"

# Desktop entry and metainfo as installed.
desktop=$prefix/share/applications/com.kestrovan.veltrano.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refused the desktop entry"
appstreamcli validate --no-net "$prefix/share/metainfo/com.kestrovan.veltrano.metainfo.xml" >"$tmp/appstream.log" \
  || { cat "$tmp/appstream.log" >&2; fail "appstreamcli refused the metainfo"; }
for size in 16 22 24 32 48 64 128 256; do
  [[ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/com.kestrovan.veltrano.png" ]] || fail "no ${size}x${size} icon"
done
[[ -s "$prefix/share/icons/hicolor/scalable/apps/com.kestrovan.veltrano.svg" ]] || fail "no scalable icon"

# The file type, by name and, for files named otherwise, by the magic of either variant;
# the application is its handler. Only the installed prefix's data, no desktop's own tools.
update-mime-database "$prefix/share/mime" >/dev/null 2>&1  # (it warns that the prefix is not searched)
update-desktop-database "$prefix/share/applications"
mime() {
  env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u KDE_FULL_SESSION -u GNOME_DESKTOP_SESSION_ID \
    XDG_DATA_HOME="$tmp/home-data" XDG_DATA_DIRS="$prefix/share:/usr/share" \
    xdg-mime "$@"
}
cp out/survey.vws x.vws
cp out/survey.vws variant-c.dat
cp out/survey-g.vws variant-g.dat
[[ $(head -c 4 variant-c.dat) == "1SWV" && $(head -c 4 variant-g.dat) == " SWV" ]] || fail "the workspaces are not of both variants"
for file in x.vws variant-c.dat variant-g.dat; do
  type=$(mime query filetype "$file")
  [[ "$type" == "application/x-veltrano-workspace" ]] || fail "xdg-mime query filetype $file named '$type'"
done
handler=$(mime query default application/x-veltrano-workspace)
[[ "$handler" == "com.kestrovan.veltrano.desktop" ]] || fail "the workspace type's handler is '$handler'"

# Manual pages: every option of --help-all is in veltrano-cli(1), --screenshot in veltrano(1).
page=$(MANWIDTH=200 LC_ALL=C man -l "$prefix/share/man/man1/veltrano-cli.1")
for option in $("$cli" --help-all | grep -o -- '--[a-z][a-z0-9-]*' | sort -u); do
  grep -q -- "$option" <<<"$page" || fail "man veltrano-cli lacks $option"
done
for sub in analyse open simulate gather; do
  grep -q "Subcommand $sub:" <<<"$page" || fail "man veltrano-cli lacks the subcommand $sub"
done
MANWIDTH=200 LC_ALL=C man -l "$prefix/share/man/man1/veltrano.1" | grep -q -- "--screenshot" || fail "man veltrano lacks --screenshot"
echo "check-install: the installed programs, data, desktop files and manual pages work from $prefix"
