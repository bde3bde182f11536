#!/usr/bin/python3
"""Draws the launcher's skin and writes its compiled-in resources under res/.

Writes every skin image (8-bit RGBA PNG) twice, as <id>.png and as <id>@2x.png (the same
drawing made at twice the size, for HiDPI screens), the login pop-up bitmap (24-bit BMP whose pure
green pixels are the see-through parts) and its drawing at twice the size (a lossless 8-bit RGB
PNG, a quarter of the BMP's weight at four times the pixels), the default settings file, the uninstall icon, the
application icon, the defaults archive and the resource manifest res/resources.txt, and the
application icon's hicolor theme files (every raster size and the SVG) under packaging/. The
results are committed, so building the launcher needs neither Python nor fonts; run this
again only to change the artwork. The output is reproducible: fixed random seeds and fixed
archive times.

Needs Debian's python3-pil and fonts-noto-cjk (hence /usr/bin/python3, which sees the
Debian packages). The drawing itself lives in tools/artwork/.

    tools/make_artwork.py                  # rewrite res/
    tools/make_artwork.py --preview /tmp   # also write composite previews there
"""

import argparse
import pathlib

from artwork.appicon import RASTER_SIZES, app_icon_image, app_icon_svg
from artwork.catalogue import EXPECTED_SIZES, png_images
from artwork.defaults import settings_bytes, uninstall_icon_image
from artwork.formats import bmp_bytes, ico_bytes, png_bytes, zip_bytes
from artwork.paint import GREEN_KEY, STATES, drawing_scale
from artwork.popup import check_colour_key, popup_bitmap, popup_with_buttons

ROOT = pathlib.Path(__file__).resolve().parent.parent
APP_ID = "io.korvane.Launcher"
USER_ICON_SIZE = 128  # the program folder's copy, named by the launcher's own shortcuts
ICON_FILE_SIZE = 1150  # header 6 + entry 16 + BITMAPINFOHEADER 40 + pixels 1024 + mask 64

MANIFEST_HEAD = """\
# Resources compiled into the launcher: <TYPE> <id> <file> [<scale>].
# A scale of 2 marks the same image drawn at twice its size, for HiDPI screens; the
# pop-up bitmap's drawing at twice its size is a PNG file (RGB, pure green see-through).
# Written by tools/make_artwork.py together with the files it lists; change the script
# rather than this list.
"""


def write(path, data):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(data)


def check_same_key(popup, popup2):
    """The window's shape is cut from the 1x bitmap, so the 2x one must key out
    exactly its pixels, each as a 2 x 2 block."""
    key = [p == GREEN_KEY for p in popup.convert("RGB").getdata()]
    key2 = [p == GREEN_KEY for p in popup2.convert("RGB").getdata()]
    w, h = popup.size
    for y in range(2 * h):
        for x in range(2 * w):
            if key2[y * 2 * w + x] != key[(y // 2) * w + x // 2]:
                raise SystemExit(f"the 2x pop-up bitmap keys ({x}, {y}) differently")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--res", type=pathlib.Path, default=ROOT / "res",
                        help="resource folder to write (default: the repository's res/)")
    parser.add_argument("--preview", type=pathlib.Path,
                        help="also write composite previews into this folder")
    parser.add_argument("--packaging", type=pathlib.Path, default=ROOT / "packaging",
                        help="packaging folder to write the icon theme into")
    args = parser.parse_args()
    res = args.res

    images = png_images()
    if set(images) != set(EXPECTED_SIZES):
        raise SystemExit(f"drawn {sorted(images)}, expected {sorted(EXPECTED_SIZES)}")
    manifest = [MANIFEST_HEAD]
    for rid in sorted(images):
        img = images[rid]
        if img.size != EXPECTED_SIZES[rid]:
            raise SystemExit(f"PNG {rid} is {img.size}, expected {EXPECTED_SIZES[rid]}")
        write(res / "png" / f"{rid}.png", png_bytes(img))
        manifest.append(f"PNG {rid} png/{rid}.png\n")
    with drawing_scale(2):
        doubled = png_images()
    for rid in sorted(doubled):
        img = doubled[rid]
        expected = tuple(2 * n for n in EXPECTED_SIZES[rid])
        if img.size != expected:
            raise SystemExit(f"PNG {rid}@2x is {img.size}, expected {expected}")
        write(res / "png" / f"{rid}@2x.png", png_bytes(img))
        manifest.append(f"PNG {rid} png/{rid}@2x.png 2\n")

    popup = popup_bitmap()
    check_colour_key(popup, "the pop-up bitmap")
    # The round buttons are drawn over the bitmap; their edges must not turn near-green.
    for state in STATES:
        check_colour_key(popup_with_buttons(popup, images, state),
                         f"the pop-up with its {state} buttons")
    write(res / "bitmap" / "318.bmp", bmp_bytes(popup))
    manifest.append("BITMAP 318 bitmap/318.bmp\n")
    with drawing_scale(2):
        popup2 = popup_bitmap()
    check_colour_key(popup2, "the 2x pop-up bitmap")
    check_same_key(popup, popup2)
    write(res / "bitmap" / "318@2x.png", png_bytes(popup2, "RGB"))
    manifest.append("BITMAP 318 bitmap/318@2x.png 2\n")

    settings = settings_bytes()
    icon = ico_bytes(uninstall_icon_image())
    if len(icon) != ICON_FILE_SIZE:
        raise SystemExit(f"uninstall.ico is {len(icon)} bytes, expected {ICON_FILE_SIZE}")
    write(res / "defaults" / "systemset.ini", settings)
    write(res / "defaults" / "uninstall.ico", icon)
    app_icon = png_bytes(app_icon_image(USER_ICON_SIZE))
    write(res / "defaults" / "korvane.png", app_icon)
    write(res / "zip" / "269.zip",
          zip_bytes([("systemset.ini", settings), ("uninstall.ico", icon),
                     ("korvane.png", app_icon)]))
    manifest.append("ZIP 269 zip/269.zip\n")

    (res / "resources.txt").write_text("".join(manifest), encoding="ascii")

    theme = args.packaging / "icons" / "hicolor"
    for size in RASTER_SIZES:
        write(theme / f"{size}x{size}" / "apps" / f"{APP_ID}.png",
              png_bytes(app_icon_image(size)))
    write(theme / "scalable" / "apps" / f"{APP_ID}.svg", app_icon_svg())

    if args.preview:
        from artwork.preview import write_previews  # only needed for previews
        write_previews(args.preview, images, popup)


if __name__ == "__main__":
    main()
