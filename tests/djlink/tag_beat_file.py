#!/usr/bin/python3
"""Writes the DJ software's beat payloads into a copy of an audio or video file with mutagen.

tag_beat_file.py <kind> <source> <destination> [item...]
  kind id3v23 | id3v24: an MP3's ID3 tag; wave | aiff: the ID3 chunk of a WAV or AIFF file;
       mp4: freeform items of an MP4-family file.
  item for the ID3 kinds: geob:<description>:<hex of the object> or tbpm:<text>;
       for mp4: <item name>:<namespace>:<value text>.
"""
import shutil
import sys

from mutagen.id3 import GEOB, ID3, TBPM
from mutagen.mp4 import MP4, MP4FreeForm
from mutagen.wave import WAVE
from mutagen.aiff import AIFF


def id3_frames(items):
    frames = []
    for item in items:
        kind, _, rest = item.partition(":")
        if kind == "geob":
            desc, _, data = rest.partition(":")
            frames.append(GEOB(encoding=0, mime="application/octet-stream", filename="", desc=desc,
                               data=bytes.fromhex(data)))
        elif kind == "tbpm":
            frames.append(TBPM(encoding=0, text=rest))
    return frames


def main():
    kind, source, destination, *items = sys.argv[1:]
    shutil.copyfile(source, destination)
    if kind in ("id3v23", "id3v24"):
        tags = ID3()
        for frame in id3_frames(items):
            tags.add(frame)
        tags.save(destination, v2_version=3 if kind == "id3v23" else 4)
    elif kind in ("wave", "aiff"):
        audio = (WAVE if kind == "wave" else AIFF)(destination)
        audio.add_tags()
        for frame in id3_frames(items):
            audio.tags.add(frame)
        audio.save()
    elif kind == "mp4":
        movie = MP4(destination)
        for item in items:
            name, namespace, value = item.split(":", 2)
            movie["----:%s:%s" % (namespace, name)] = [MP4FreeForm(value.encode("ascii"))]
        movie.save()
    else:
        sys.exit("unknown kind " + kind)


main()
