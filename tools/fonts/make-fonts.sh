#!/usr/bin/env bash
# Makes the fonts in assets/fonts from their published packages: the npm packages of Google's fonts
# and Debian's font packages, cut down to the characters the client can show (and, for the icon
# font, to the icons its code names). Needs npm, apt-get and pyftsubset (Debian fonttools).
#   tools/fonts/make-fonts.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/assets/fonts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

npm_font() {  # package version
  npm pack --silent "@expo-google-fonts/$1@$2" >/dev/null
  mkdir -p "$1" && tar xzf expo-google-fonts-"$1"-"$2".tgz -C "$1"
}
npm_font rajdhani 0.4.1
npm_font instrument-serif 0.4.1
npm_font exo-2 0.4.2
npm_font pt-serif 0.4.1
apt-get download fonts-inter fonts-material-design-icons-iconfont >/dev/null
for deb in ./*.deb; do dpkg-deb -x "$deb" debian; done

latin="U+0000-024F,U+0259,U+02B0-02FF,U+0300-036F,U+1E00-1EFF"
cyrillic="U+0400-052F,U+1C80-1C8F,U+2DE0-2DFF,U+A640-A69F"
greek="U+0370-03FF"
symbols="U+2000-206F,U+20A0-20CF,U+2100-214F,U+2190-21FF,U+2200-22FF,U+2300-23FF,U+25A0-25FF,U+2600-26FF,U+2700-27BF,U+FEFF,U+FFFD"
subset() {  # source output unicodes
  pyftsubset "$1" --output-file="$2" --unicodes="$3" --layout-features='*' --name-IDs='*' \
    --name-languages='*' --notdef-outline --recommended-glyphs --drop-tables+=DSIG
}

# Inter: the running text, and what a user or the backend writes in it.
for w in Regular Medium SemiBold Bold; do
  subset "$(find debian -name "Inter-$w.otf" | head -1)" "$out/Inter-$w.otf" "$latin,$greek,$cyrillic,$symbols"
done
# Rajdhani: Latin only (its Devanagari is never shown); its Cyrillic and the rouble come from Exo 2.
for w in 500Medium 600SemiBold 700Bold; do
  subset "rajdhani/package/$w/Rajdhani_$w.ttf" "$out/Rajdhani_$w.ttf" "$latin,$symbols"
  subset "exo-2/package/$w/Exo2_$w.ttf" "$out/Exo2_$w.ttf" "$cyrillic,U+20BD,U+2116,U+00AB,U+00BB"
done
subset instrument-serif/package/400Regular_Italic/InstrumentSerif_400Regular_Italic.ttf \
  "$out/InstrumentSerif_400Regular_Italic.ttf" "$latin,$symbols"
# PT Serif's licence reserves its name for the unmodified font: shipped whole.
cp pt-serif/package/400Regular_Italic/PTSerif_400Regular_Italic.ttf "$out/"
cp exo-2/package/LICENSE_FONT "$out/Exo2-OFL.txt"
cp pt-serif/package/LICENSE_FONT "$out/PTSerif-OFL.txt"

# Material Icons: the icons come by ligature (`rlig`) from their names; keep the letters and the
# icons whose names appear as literals in the client's code (a superset of what it shows).
icons=$(find debian -name MaterialIcons-Regular.ttf | head -1)
python3 - "$icons" "$root" >glyphs.txt <<'PY'
import glob, re, sys
from fontTools.ttLib import TTFont
font = TTFont(sys.argv[1])
names = {v: chr(k) for k, v in font.getBestCmap().items()}
ligatures = {}
for lookup in font["GSUB"].table.LookupList.Lookup:
    for table in lookup.SubTable:
        table = getattr(table, "ExtSubTable", table)
        for first, entries in getattr(table, "ligatures", {}).items():
            for entry in entries:
                ligatures["".join(names.get(g, "?") for g in [first] + entry.Component)] = entry.LigGlyph
root = sys.argv[2]
literals = set()
for path in glob.glob(root + "/ui/**/*.qml", recursive=True) + glob.glob(root + "/src/**/*.[ch]*", recursive=True):
    literals.update(re.findall(r'"([a-z0-9_]+)"', open(path, encoding="utf-8").read()))
kept = sorted(ligatures[n] for n in literals if n in ligatures)
print(",".join(kept))
PY
pyftsubset "$icons" --output-file="$out/MaterialIcons-Regular.ttf" --unicodes="U+0020-007E" \
  --glyphs="$(cat glyphs.txt)" --no-layout-closure --layout-features='*' --name-IDs='*' --notdef-outline
echo "fonts written to $out"
