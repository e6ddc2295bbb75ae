#!/bin/bash
# Builds the disc set for disc identification into OUT: small file trees, ISO images made by
# genisoimage from them, a .disc description per disc, and discs.facts, what each disc must
# read back as. Volume facts come from isoinfo reading the images; track starts follow the
# emulator's documented layout, worked out here on their own so a layout fault shows.
set -euo pipefail

OUT=${1:?usage: make-discs.sh OUTDIR}
mkdir -p "$OUT"
OUT=$(cd "$OUT" && pwd)
WORK="$OUT/work"
rm -rf "$WORK"
mkdir -p "$WORK"
FACTS="$OUT/discs.facts.tmp"
: >"$FACTS"

for tool in genisoimage isoinfo; do
    command -v "$tool" >/dev/null || { echo "make-discs.sh: $tool is missing" >&2; exit 1; }
done

# ---- file trees and images ---------------------------------------------------------------

tree() { # tree DIR [EXTRA_FILE...]: a small tree with a readme, a folder and a data file
    local dir="$WORK/$1"; shift
    mkdir -p "$dir/DOCS"
    printf 'Disc %s for the identification tests.\r\n' "$(basename "$dir")" >"$dir/README.TXT"
    printf 'Second file.\r\n' >"$dir/DOCS/NOTES.TXT"
    head -c 20000 < <(yes "$(basename "$dir") data") >"$dir/DATA.BIN"
    for f in "$@"; do printf 'marker\r\n' >"$dir/$f"; done
}

iso() { # iso NAME VOLUME TREE [genisoimage options...]: $OUT/NAME.iso
    local name=$1 volume=$2 dir="$WORK/$3"; shift 3
    # Multi-session runs chat on stderr; show it only when the run fails.
    if ! genisoimage -quiet -V "$volume" "$@" -o "$OUT/$name.iso" "$dir" 2>"$WORK/genisoimage.log"; then
        cat "$WORK/genisoimage.log" >&2
        exit 1
    fi
}

sectors() { echo $(( $(stat -c %s "$1") / 2048 )); }

# ---- facts from the images ------------------------------------------------------------------

ISO_FACTS=""
iso_facts() { # iso_facts IMAGE [SESSION_START]: sets ISO_FACTS from isoinfo's reading
    local img=$1 start=${2:-0} info files volume
    local -a n=()
    [ "$start" != 0 ] && n=(-N "$start")
    info=$(isoinfo -d -i "$img" "${n[@]}")
    volume=$(sed -n 's/^Volume id: //p' <<<"$info" | sed 's/ *$//')
    [ -n "$volume" ] || { echo "make-discs.sh: no volume id in $img" >&2; exit 1; }
    local joliet=no rr=no boot=no hfs=no marker=none m
    grep -q '^Joliet with UCS level' <<<"$info" && joliet=yes
    grep -q '^Rock Ridge signatures' <<<"$info" && rr=yes
    grep -q '^El Torito VD version' <<<"$info" && boot=yes
    # The partition map's second entry (user byte 1072) as genisoimage -hfs -part writes it.
    [ "$(od -An -c -j 1072 -N 10 "$img" | tr -d ' \n')" = 'Apple_HFS\0' ] && hfs=yes
    files=$(isoinfo -f -i "$img" "${n[@]}")
    for m in 00000001.TMP 00000002.TMP; do
        grep -qx "/$m;1" <<<"$files" && marker=$m
    done
    ISO_FACTS="volume=$volume joliet=$joliet rockridge=$rr boot=$boot hfs=$hfs marker=$marker"
}

# ---- descriptions -----------------------------------------------------------------------------
# A disc is built in steps: begin, then track lines (session breaks with new_session), then end,
# which writes its .disc and its facts line. Starts follow the layout rules: track 1 at LBA 0
# after a 150-sector pregap, each later track after its predecessor and its own pregap, a new
# session 6750 sectors after the first lead-out (2250 after later ones) plus a 4500-sector
# lead-in and the 150-sector pregap.

NAME="" DESC="" CURSOR=0 SESSION=0 TRACK=0 TRACKS="" LEADOUTS="" DESCRIPTOR=none
begin() { # begin NAME "disc line settings" "comment"
    NAME=$1 CURSOR=0 SESSION=0 TRACK=0 TRACKS="" LEADOUTS="" DESCRIPTOR=none
    FIRST_IN_SESSION=1
    ISO_FACTS="volume=none joliet=no rockridge=no boot=no hfs=no marker=none"
    DESC="# $3"$'\n'"disc name=\"$1\" $2"$'\n'
}
line() { DESC+="$*"$'\n'; }
new_session() {
    LEADOUTS+="${LEADOUTS:+,}$CURSOR"
    if [ "$SESSION" -eq 1 ]; then CURSOR=$((CURSOR + 6750 + 4500)); else CURSOR=$((CURSOR + 2250 + 4500)); fi
    SESSION=$((SESSION + 1))
    DESC+="session"$'\n'
    FIRST_IN_SESSION=1
}
FIRST_IN_SESSION=1
track() { # track MODE LENGTH PREGAP "more settings": the next track; TRACK_START is its start
    local mode=$1 length=$2 pregap=$3 more=${4:-}
    [ "$SESSION" -eq 0 ] && SESSION=1
    if [ "$FIRST_IN_SESSION" = 1 ]; then pregap=150; fi
    local start
    if [ "$TRACK" -eq 0 ]; then start=0; else start=$((CURSOR + pregap)); fi
    TRACK=$((TRACK + 1))
    TRACK_START=$start
    local gap=""
    [ "$FIRST_IN_SESSION" = 1 ] || [ "$pregap" -eq 0 ] || gap=" pregap=$pregap"
    DESC+="track $mode length=$length$gap${more:+ $more}"$'\n'
    TRACKS+="${TRACKS:+,}$TRACK:$mode:$start:$SESSION"
    CURSOR=$((start + length))
    FIRST_IN_SESSION=0
}
# The session's first data track start, as a new ISO's -C needs it before the track is written.
next_session_start() { # the start of the first track of the session after the current one
    local lo=$CURSOR
    if [ "$SESSION" -eq 1 ]; then echo $((lo + 6750 + 4500 + 150)); else echo $((lo + 2250 + 4500 + 150)); fi
}
end() { # end "fact settings": write the description and the facts line
    LEADOUTS+="${LEADOUTS:+,}$CURSOR"
    printf '%s' "$DESC" >"$OUT/$NAME.disc"
    # Track lengths as a table of contents gives them: to the next start in the session or to
    # the session's lead-out.
    local -a t l
    IFS=, read -ra t <<<"$TRACKS"
    IFS=, read -ra l <<<"$LEADOUTS"
    local out="" i
    for ((i = 0; i < ${#t[@]}; ++i)); do
        IFS=: read -r num mode start session <<<"${t[i]}"
        local stop=${l[session - 1]}
        if ((i + 1 < ${#t[@]})); then
            IFS=: read -r _ _ nstart nsession <<<"${t[i + 1]}"
            [ "$nsession" = "$session" ] && stop=$nstart
        fi
        out+="${out:+,}$num:$mode:$start:$((stop - start))"
    done
    local more=" $* "
    for d in open=no blank=no atip=none point2=none cdtext-packs=auto genre=none; do
        [[ "$more" == *" ${d%%=*}="* ]] || more+="$d "
    done
    echo "$NAME sessions=$SESSION tracks=$out leadouts=$LEADOUTS descriptor=$DESCRIPTOR $ISO_FACTS${more% }" >>"$FACTS"
}
data_length() { local s; s=$(sectors "$1"); echo $((s < 300 ? 300 : s)); }

# 1, 2: audio with CD-Text in one block and in two.
begin id-audio-cdtext "medium=cd-rom recording=pressed" "Pressed audio: ISRCs, MCN, CD-Text in one block."
line "mcn 0885909012345"
track audio 600 0 "isrc=USRVK0500001 tone=440"
track audio 450 150 "isrc=USRVK0500002 tone=550"
track audio 375 0 "isrc=USRVK0500003 tone=660"
line 'cdtext album title="Bench Album" performer="The Testers" songwriter="A. Writer" composer="B. Composer" arranger="C. Arranger"'
line 'cdtext 1 title="First Light" performer="The Testers" songwriter="A. Writer" composer="B. Composer" arranger="C. Arranger"'
line 'cdtext 2 title="Second Wind" performer="Guest Player" songwriter="D. Writer" composer="E. Composer" arranger="F. Arranger"'
line 'cdtext 3 title="Third Time" performer="The Testers" songwriter="A. Writer" composer="G. Composer" arranger="C. Arranger"'
line "cdtext genre=14"
end disc-type=0 medium=cd-rom recording=pressed mcn=0885909012345 cdtext-blocks=1 genre=14

begin id-audio-cdtext2 "medium=cd-rom recording=pressed" "Audio with CD-Text in two blocks (two languages)."
track audio 450 0 "tone=440"
track audio 450 0 "tone=494"
line 'cdtext album title="Two Tongues" performer="Duo"'
line 'cdtext 1 title="Morning" performer="Duo"'
line 'cdtext 2 title="Evening" performer="Duo"'
line "cdtext genre=5"
line 'cdtext block=1 album title="Zwei Zungen" performer="Duo"'
line 'cdtext block=1 1 title="Morgen" performer="Duo"'
line 'cdtext block=1 2 title="Abend" performer="Duo"'
line "cdtext block=1 genre=5"
end disc-type=0 medium=cd-rom recording=pressed mcn=none cdtext-blocks=2 genre=5

# 3-7: Mode 1 ISO 9660 volumes.
mode1_iso() { # mode1_iso NAME VOLUME COMMENT "disc settings" "facts" [genisoimage options...]
    local name=$1 volume=$2 comment=$3 settings=$4 facts=$5; shift 5
    iso "$name" "$volume" "tree-$name" "$@"
    begin "$name" "$settings" "$comment"
    track mode1 "$(data_length "$OUT/$name.iso")" 0 "image=$name.iso"
    DESCRIPTOR=16
    iso_facts "$OUT/$name.iso"
    end "disc-type=0 $facts"
}
tree tree-id-iso-plain
mode1_iso id-iso-plain PLAIN_ISO "Mode 1, plain ISO 9660." "medium=cd-rom" "medium=cd-rom recording=pressed mcn=none cdtext-blocks=0"
tree tree-id-iso-joliet
mode1_iso id-iso-joliet JOLIET_ISO "Mode 1, ISO 9660 with Joliet." "medium=cd-rom" "medium=cd-rom recording=pressed mcn=none cdtext-blocks=0" -J
tree tree-id-iso-rockridge
mode1_iso id-iso-rockridge ROCKRIDGE_ISO "Mode 1, ISO 9660 with Rock Ridge, no Joliet." "medium=cd-rom" "medium=cd-rom recording=pressed mcn=none cdtext-blocks=0" -R
tree tree-id-iso-boot
mkdir -p "$WORK/tree-id-iso-boot/BOOT"
head -c 2048 /dev/zero | tr '\0' '\220' >"$WORK/tree-id-iso-boot/BOOT/BOOT.IMG"
mode1_iso id-iso-boot BOOT_ISO "Mode 1, ISO 9660 with an El Torito boot record." "medium=cd-rom" "medium=cd-rom recording=pressed mcn=none cdtext-blocks=0" \
    -b BOOT/BOOT.IMG -c BOOT/BOOT.CAT -no-emul-boot -boot-load-size 4
# -part writes the Apple partition map whose second entry names "Apple_HFS" at user byte 1072
# (raw 1088); plain -hfs writes no map, and xorriso -hfsplus puts the name at 1584.
tree tree-id-iso-hfs
mode1_iso id-iso-hfs HYBRID_HFS "Mode 1, ISO 9660 and HFS hybrid with an Apple partition map." "medium=cd-rom" "medium=cd-rom recording=pressed mcn=none cdtext-blocks=0" -hfs -part

# 8: CD-ROM XA Mode 2 form 1 (the drive reports the disc-type byte 3), and the same disc with
# the byte set as MMC drives report it (0x20).
tree tree-id-xa
iso id-xa XA_ISO tree-id-xa
for v in id-xa id-xa-mmc; do
    begin $v "medium=cd-rom$([ $v = id-xa-mmc ] && echo ' disc-type=0x20')" "CD-ROM XA Mode 2 form 1 with an ISO 9660 volume."
    track mode2 "$(data_length "$OUT/id-xa.iso")" 0 "image=id-xa.iso"
    DESCRIPTOR=24
    iso_facts "$OUT/id-xa.iso"
    end "disc-type=$([ $v = id-xa-mmc ] && echo 32 || echo 3) medium=cd-rom recording=pressed mcn=none cdtext-blocks=0"
done

# 9: Mixed Mode: a data track, then two audio tracks.
tree tree-id-mixed
iso id-mixed MIXED_ISO tree-id-mixed
begin id-mixed "medium=cd-rom" "Mixed Mode: a Mode 1 data track and two audio tracks in one session."
track mode1 "$(( $(data_length "$OUT/id-mixed.iso") + 150 ))" 0 "image=id-mixed.iso postgap=150"
track audio 450 150 "tone=440 isrc=GBRVK0500001"
track audio 300 0 "tone=550 isrc=GBRVK0500002"
DESCRIPTOR=16
iso_facts "$OUT/id-mixed.iso"
end disc-type=0 medium=cd-rom recording=pressed mcn=none cdtext-blocks=0

# 9b: Mixed Mode written at once whose audio ends in negative samples: where a data sector
# keeps its mode byte, the audio track's last sector holds a sample's high byte.
begin id-mixed-negative "medium=cd-r recording=dao" "Mixed Mode CD-R whose last audio samples are negative."
line "atip lead-in=97:24:05 last-lead-out=79"
track mode1 "$(( $(data_length "$OUT/id-mixed.iso") + 150 ))" 0 "image=id-mixed.iso postgap=150"
head -c $((300 * 2352)) /dev/zero | tr '\0' '\377' >"$OUT/id-mixed-negative.pcm"
track audio 300 150 "audio=id-mixed-negative.pcm"
DESCRIPTOR=16
iso_facts "$OUT/id-mixed.iso"
end disc-type=0 medium=cd-r recording=dao mcn=none cdtext-blocks=0 atip=97:24:05/79

# 10: CD Enhanced: audio session, then a Mode 2 data session whose volume lies at its start.
tree tree-id-enhanced
begin id-enhanced "medium=cd-rom" "CD Enhanced: two audio tracks, then an XA data session."
line "session"
FIRST_IN_SESSION=1
track audio 600 0 "tone=440"
track audio 450 0 "tone=523"
s2=$(next_session_start)
iso id-enhanced ENHANCED_ISO tree-id-enhanced -C "0,$s2"
new_session
track mode2 "$(data_length "$OUT/id-enhanced.iso")" 0 "image=id-enhanced.iso"
[ "$TRACK_START" = "$s2" ] || { echo "make-discs.sh: session start $TRACK_START, not $s2" >&2; exit 1; }
DESCRIPTOR=24
iso_facts "$OUT/id-enhanced.iso" "$s2"
end disc-type=3 medium=cd-rom recording=pressed mcn=none cdtext-blocks=0

# 11: audio in two sessions.
begin id-audio-2sessions "medium=cd-r recording=tao" "Audio in two sessions, closed."
line "atip lead-in=97:24:00 last-lead-out=79"
line "session"
FIRST_IN_SESSION=1
track audio 450 0 "tone=440"
new_session
track audio 450 0 "tone=660"
end disc-type=0 medium=cd-r recording=tao mcn=none cdtext-blocks=0 atip=97:24:00/79

# 12: data in two sessions: session 2 a multisession volume (genisoimage -M -C) that imports
# session 1's files.
tree tree-id-data-2sessions
iso id-data-2sessions-1 MULTI_S1 tree-id-data-2sessions
begin id-data-2sessions "medium=cd-r recording=tao" "Data in two sessions; the second volume imports the first."
line "atip lead-in=97:27:40 last-lead-out=79"
line "session"
FIRST_IN_SESSION=1
track mode1 "$(data_length "$OUT/id-data-2sessions-1.iso")" 0 "image=id-data-2sessions-1.iso"
s2=$(next_session_start)
mkdir -p "$WORK/tree-id-data-2sessions-2"
printf 'Added in session 2.\r\n' >"$WORK/tree-id-data-2sessions-2/ADDED.TXT"
iso id-data-2sessions-2 MULTI_S2 tree-id-data-2sessions-2 -M "$OUT/id-data-2sessions-1.iso" -C "0,$s2"
new_session
track mode1 "$(data_length "$OUT/id-data-2sessions-2.iso")" 0 "image=id-data-2sessions-2.iso"
DESCRIPTOR=16
iso_facts "$OUT/id-data-2sessions-2.iso" "$s2"
end disc-type=0 medium=cd-r recording=tao mcn=none cdtext-blocks=0 atip=97:27:40/79

# 13: one session left open: the TOC holds B0 after the last track.
tree tree-id-open
iso id-open OPEN_ISO tree-id-open
begin id-open "medium=cd-r recording=tao open=yes" "A CD-R with one session, left open for another."
line "atip lead-in=97:24:05 last-lead-out=79"
track mode1 "$(data_length "$OUT/id-open.iso")" 0 "image=id-open.iso"
DESCRIPTOR=16
iso_facts "$OUT/id-open.iso"
end disc-type=0 medium=cd-r recording=tao open=yes mcn=none cdtext-blocks=0 atip=97:24:05/79

# 14: recordables with ATIP of several manufacturers (the lead-in start names the maker).
tree tree-id-atip
iso id-atip ATIP_ISO tree-id-atip
for entry in taiyo:97:24:05:79:cd-r harmonic:97:29:00:74:cd-r kodak:97:27:40:79:cd-r \
            unknown:97:01:00:74:cd-r rw:97:26:40:74:cd-rw; do
    IFS=: read -r who m s f last medium <<<"$entry"
    begin "id-atip-$who" "medium=$medium recording=dao" "A $medium with ATIP lead-in $m:$s:$f, last lead-out minute $last."
    line "atip lead-in=$m:$s:$f last-lead-out=$last"
    track mode1 "$(data_length "$OUT/id-atip.iso")" 0 "image=id-atip.iso"
    DESCRIPTOR=16
    iso_facts "$OUT/id-atip.iso"
    end "disc-type=0 medium=$medium recording=dao mcn=none cdtext-blocks=0 atip=$m:$s:$f/$last"
done

# 15: blank recordables: no TOC, ATIP only.
for entry in cdr:cd-r:97:24:01:79 cdrw:cd-rw:97:46:00:74; do
    IFS=: read -r which medium m s f last <<<"$entry"
    printf '# A blank %s.\ndisc name="id-blank-%s" medium=%s blank=yes\natip lead-in=%s:%s:%s last-lead-out=%s\n' \
        "$medium" "$which" "$medium" "$m" "$s" "$f" "$last" >"$OUT/id-blank-$which.disc"
    echo "id-blank-$which sessions=0 tracks=none leadouts=none descriptor=none volume=none joliet=no rockridge=no boot=no hfs=no marker=none disc-type=none medium=$medium blank=yes mcn=none cdtext-blocks=0 atip=$m:$s:$f/$last" >>"$FACTS"
done

# 16: recording modes: Track-at-Once (run-out blocks), fixed and variable packets (TDI).
tree tree-id-rec
iso id-rec REC_ISO tree-id-rec
for rec in tao packet packet-variable; do
    begin "id-rec-$rec" "medium=cd-r recording=$rec" "A CD-R written $rec."
    line "atip lead-in=97:24:05 last-lead-out=79"
    track mode1 "$(data_length "$OUT/id-rec.iso")" 0 "image=id-rec.iso"
    DESCRIPTOR=16
    iso_facts "$OUT/id-rec.iso"
    end "disc-type=0 medium=cd-r recording=$rec mcn=none cdtext-blocks=0 atip=97:24:05/79"
done

# 17: the marker files of the copy-protection probe in the root directory.
tree tree-id-safedisc1 00000001.TMP
mode1_iso id-safedisc1 SAFE_ONE "Mode 1 ISO whose root holds 00000001.TMP." "medium=cd-rom" "medium=cd-rom recording=pressed mcn=none cdtext-blocks=0"
tree tree-id-safedisc2 00000002.TMP
mode1_iso id-safedisc2 SAFE_TWO "Mode 1 ISO whose root holds only 00000002.TMP." "medium=cd-rom" "medium=cd-rom recording=pressed mcn=none cdtext-blocks=0"

# 18: replies that test a reader's bounds: a track's TOC point byte that is no BCD number, and
# CD-Text of 256 packs (4612 bytes of reply).
begin id-bad-point "medium=cd-rom" "Audio whose TOC names track 2 with the point byte 0xA5."
track audio 450 0 "tone=440"
track audio 450 0 "tone=550 point=0xA5"
end disc-type=0 medium=cd-rom recording=pressed mcn=none cdtext-blocks=0 point2=0xA5

begin id-cdtext-large "medium=cd-rom" "Audio with CD-Text filling all 256 packs."
for i in $(seq 1 25); do track audio 300 0 "tone=$((300 + 20 * i))"; done
for i in $(seq 1 25); do
    line "cdtext $i title=\"$(printf 'Track %02d of a long list with a long title' "$i")\" performer=\"$(printf 'Performer number %02d and friends' "$i")\" songwriter=\"$(printf 'Songwriter %02d' "$i")\" composer=\"$(printf 'Composer number %02d' "$i")\" arranger=\"$(printf 'Arranger number %02d of many' "$i")\""
done
line 'cdtext album title="A very long album title for the bound test" performer="Everyone"'
end disc-type=0 medium=cd-rom recording=pressed mcn=none cdtext-blocks=1 cdtext-packs=256

# 19: DVDs, in their own facts list (dvds.facts): the kinds, one and two layers on both paths,
# a CSS-protected video disc, media ids, blank recordables. Sector counts are isoinfo's volume
# size; the images are genisoimage's (a DVD-Video tree: VIDEO_TS and AUDIO_TS folders).
DVD_FACTS="$OUT/dvds.facts.tmp"
: >"$DVD_FACTS"
dvd() { # dvd NAME VOLUME "disc settings" "facts" [genisoimage options...]
    local name=$1 volume=$2 settings=$3 facts=$4; shift 4
    tree "tree-$name"
    if [[ " $facts " == *" filesystem=16 "* ]]; then
        mkdir -p "$WORK/tree-$name/VIDEO_TS" "$WORK/tree-$name/AUDIO_TS"
        head -c 6144 /dev/zero >"$WORK/tree-$name/VIDEO_TS/VIDEO_TS.IFO"
    fi
    iso "$name" "$volume" "tree-$name" "$@"
    local size sectors
    size=$(isoinfo -d -i "$OUT/$name.iso" | sed -n 's/^Volume size is: //p')
    sectors=$(sectors "$OUT/$name.iso")
    [ "$size" = "$sectors" ] || { echo "make-discs.sh: $name holds $sectors sectors, volume $size" >&2; exit 1; }
    # Two layers: layer 0 holds the larger half (an opposite path's layer 1 cannot be longer).
    [[ "$settings" == *"layer0=HALF"* ]] && settings=${settings/layer0=HALF/layer0=$(((size + 1) / 2))}
    printf '# A %s.\ndisc name="%s" %s\ntrack mode1 image=%s.iso\n' "$name" "$name" "$settings" "$name" >"$OUT/$name.disc"
    local l0end=$size
    [[ "$settings" == *"layer0="* ]] && { l0end=${settings##*layer0=}; l0end=${l0end%% *}; }
    echo "$name sectors=$size layer0-end=$l0end volume=$volume $facts" >>"$DVD_FACTS"
}
dvd id-dvd-rom DVD_ROM "medium=dvd-rom" "profile=16 layers=1 path=none media-id=none css=0 regions=none filesystem=2 blank=no"
dvd id-dvd-video DVD_VIDEO "medium=dvd-rom css=yes region=2 css-sectors=300-301" \
    "profile=16 layers=1 path=none media-id=none css=1 regions=2 filesystem=16 blank=no"
dvd id-dvd-r DVD_R "medium=dvd-r media-id=RVKDVDR-0042" \
    "profile=17 layers=1 path=none media-id=RVKDVDR-0042 css=0 regions=none filesystem=2 blank=no"
dvd id-dvd-rw DVD_RW "medium=dvd-rw media-id=RVKDVDRW0007" \
    "profile=19 layers=1 path=none media-id=RVKDVDRW0007 css=0 regions=none filesystem=2 blank=no"
dvd id-dvd+r DVD_PLUS_R "medium=dvd+r media-id=RVKMEDIA/R04/3" \
    "profile=27 layers=1 path=none media-id=RVKMEDIA_R04_003 css=0 regions=none filesystem=4 blank=no" -J
dvd id-dvd+rw DVD_PLUS_RW "medium=dvd+rw media-id=RVKRW/W02/11" \
    "profile=26 layers=1 path=none media-id=RVKRW_W02_011 css=0 regions=none filesystem=2 blank=no"
dvd id-dvd-r-dl DVD_R_DL "medium=dvd-r-dl media-id=RVKDVDRDL001 layer0=HALF" \
    "profile=21 layers=2 path=parallel media-id=RVKDVDRDL001 css=0 regions=none filesystem=2 blank=no"
dvd id-dvd9-otp DVD9_OTP "medium=dvd-rom layers=2 path=opposite layer0=HALF" \
    "profile=16 layers=2 path=opposite media-id=none css=0 regions=none filesystem=2 blank=no"
dvd id-dvd+r-dl DVD_PLUS_R_DL "medium=dvd+r-dl path=opposite media-id=RVKMEDIA/D08/1 layer0=HALF" \
    "profile=43 layers=2 path=opposite media-id=RVKMEDIA_D08_001 css=0 regions=none filesystem=2 blank=no"
for entry in dvd-r-blank:dvd-r:17:1:RVKBLANK-R01:RVKBLANK-R01:2298496 \
             dvd+r-blank:dvd+r:27:1:RVKBLANK/R01/5:RVKBLANK_R01_005:2295104; do
    IFS=: read -r which medium profile layers id shown capacity <<<"$entry"
    printf '# A blank %s.\ndisc name="id-%s" medium=%s blank=yes media-id=%s capacity=%s\n' \
        "$medium" "$which" "$medium" "$id" "$capacity" >"$OUT/id-$which.disc"
    echo "id-$which sectors=$capacity layer0-end=$capacity volume=none profile=$profile layers=$layers path=none media-id=$shown css=0 regions=none filesystem=64 blank=yes" >>"$DVD_FACTS"
done
{
    echo "# One DVD a line: NAME then key=value facts (media ids as shown, blanks as _)."
    cat "$DVD_FACTS"
} >"$OUT/dvds.facts"
rm -f "$DVD_FACTS"

rm -rf "$WORK"
{
    echo "# One disc a line: NAME then key=value facts (see emulator/README.md, the identification disc set)."
    cat "$FACTS"
} >"$OUT/discs.facts"
rm -f "$FACTS"
