"""Writes the shell extension's reference FITS files with astropy, with what
astropy and numpy read from each.

For every image case NAME this writes:
  NAME.fits
  NAME.txt      "key value" lines: width, height, bitpix, planes, data_offset
                (of the HDU whose image is shown), bzero, bscale, blank (when
                the data have one), long_side and picture (its size); for
                mosaics also the patches of colour, the sky and the stars'
                file (see below)
  NAME.rows     every value of the planes shown as astropy scales them, NaN
                for blanks and values that are not finite: little-endian
                float64, plane after plane, data row after data row
  NAME.f64      the picture's values: numpy's mean of the finite values over
                the area of the image each picture pixel covers (NaN where
                none is), plane after plane, rows from the top of the image
                (the last data row first for ROWORDER = 'BOTTOM-UP'). Picture
                row j covers the top-down rows floor(j H / h) to floor((j + 1)
                H / h) - 1, and columns likewise. A one-shot-colour mosaic
                gives three planes (red, green, blue): where the picture is at
                most half the image's size each colour's weighted mean over
                the area of its samples, a sample weighing 1 on its own
                pixel, 1/2 beside it and 1/4 on its diagonals; where it is
                larger the area's mean of the bilinearly demosaiced colours
                (a sample's missing colours from the mean of its finite
                neighbours of that colour among the eight around it)
  NAME.stars    for star fields: a line per star, its top-down column, row
                and peak above the sky
  NAME.fits.fz  for a star field of one-row tiles: fpack's Rice compression
                of NAME.fits, and NAME.even.f64 the picture's values from
                its even data rows alone, each odd row taken to be the even
                row before it
  NAME.stats    per plane shown: count minimum maximum median mad over the
                finite picture values (as float32, the reader's precision)
Files the reader must refuse are written as NAME.fits with NAME.txt holding
"refused" only.
"""
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = np.random.default_rng(20261211)


def picture_size(width, height, long_side):
    longer, shorter = max(width, height), min(width, height)
    side = min(long_side, longer)
    other = max(1, (shorter * side + longer // 2) // longer)
    return (side, other) if width >= height else (other, side)


# The colours of each pattern's 2 x 2 cell, [row][column]: 0 red, 1 green, 2 blue.
PATTERNS = {"RGGB": [[0, 1], [1, 2]], "BGGR": [[2, 1], [1, 0]], "GRBG": [[1, 0], [2, 1]], "GBRG": [[1, 2], [0, 1]]}


def area_sums(planes, pw, ph):
    """Each plane's sums over each picture pixel's area."""
    ys = [(j * planes.shape[1]) // ph for j in range(ph)]
    xs = [(i * planes.shape[2]) // pw for i in range(pw)]
    return np.add.reduceat(np.add.reduceat(planes, ys, axis=1), xs, axis=2)


def area_means(planes, pw, ph):
    """Each plane's mean of the finite values over each picture pixel's area."""
    finite = np.isfinite(planes)
    sums = area_sums(np.where(finite, planes, 0.0), pw, ph)
    counts = area_sums(finite.astype(np.float64), pw, ph)
    return np.where(counts > 0, sums / np.maximum(counts, 1), np.nan)


def tent_means(mosaic, colours, pw, ph):
    """Each colour's weighted mean over each picture pixel's area, a sample
    weighing 1 on its own pixel, 1/2 on the pixels beside it and 1/4 on its
    diagonals (the weights of pixels beyond the image count nowhere)."""
    height, width = mosaic.shape
    tent = {(dy, dx): (2 - abs(dy)) * (2 - abs(dx)) / 4 for dy in (-1, 0, 1) for dx in (-1, 0, 1)}

    def spread(v):
        padded = np.pad(v, 1)
        return sum(w * padded[1 - dy:1 - dy + height, 1 - dx:1 - dx + width] for (dy, dx), w in tent.items())

    planes = []
    for colour in range(3):
        mine = (colours == colour) & np.isfinite(mosaic)
        sums = area_sums(spread(np.where(mine, mosaic, 0.0))[np.newaxis], pw, ph)[0]
        weights = area_sums(spread(mine.astype(np.float64))[np.newaxis], pw, ph)[0]
        planes.append(np.where(weights > 0, sums / np.where(weights > 0, weights, 1), np.nan))
    return np.stack(planes)


def mosaic_colours(header, height, width):
    """The colour of each top-down sample of a mosaic, or None for a grey image."""
    pattern = None
    for keyword in ("BAYERPAT", "COLORTYP"):
        value = str(header.get(keyword, "")).strip().upper()
        if pattern is None and value in PATTERNS:
            pattern = value
    if pattern is None or width < 2 or height < 2:
        return None
    x_offset = int(header.get("XBAYROFF", header.get("BAYOFFX", 0)))
    y_offset = int(header.get("YBAYROFF", header.get("BAYOFFY", 0)))
    rows = (np.arange(height)[:, None] + y_offset) % 2
    columns = (np.arange(width)[None, :] + x_offset) % 2
    return np.array(PATTERNS[pattern])[rows, columns]


def bilinear(mosaic, colours):
    """Red, green and blue planes: each sample's own colour, the others from
    the mean of the finite samples of that colour among its eight neighbours."""
    height, width = mosaic.shape
    planes = np.empty((3, height, width))
    for colour in range(3):
        mine = (colours == colour) & np.isfinite(mosaic)
        values, counts = np.pad(np.where(mine, mosaic, 0.0), 1), np.pad(mine.astype(np.float64), 1)
        around = [(dy, dx) for dy in (-1, 0, 1) for dx in (-1, 0, 1) if (dy, dx) != (0, 0)]
        total = sum(values[1 + dy:1 + dy + height, 1 + dx:1 + dx + width] for dy, dx in around)
        count = sum(counts[1 + dy:1 + dy + height, 1 + dx:1 + dx + width] for dy, dx in around)
        planes[colour] = np.where(colours == colour, mosaic, np.where(count > 0, total / np.maximum(count, 1), np.nan))
    return planes


def write(name, hdul, long_side, facts=()):
    path = os.path.join(out, name + ".fits")
    hdul.writeto(path, overwrite=True)
    with fits.open(path) as f:
        index = next(i for i, h in enumerate(f) if h.is_image and h.header.get("NAXIS", 0) > 0)
        data = np.asarray(f[index].data, dtype=np.float64)
        offset = f.fileinfo(index)["datLoc"]
    # The header as written (reading scaled data rewrites BITPIX, BZERO, BSCALE).
    with fits.open(path, do_not_scale_image_data=True) as f:
        header = f[index].header.copy()
        raw = np.asarray(f[index].data)
    if "BLANK" in header and header["BITPIX"] > 0:
        data = np.where(raw == header["BLANK"], np.nan, data)
    data = np.where(np.isfinite(data), data, np.nan)
    if data.ndim == 1:
        data = data[np.newaxis, :]
    if data.ndim == 2:
        data = data[np.newaxis, :, :]
    planes = 3 if data.shape[0] == 3 else 1
    data = data[:planes]
    data.astype("<f8").tofile(os.path.join(out, name + ".rows"))
    height, width = data.shape[1], data.shape[2]
    top_down = data[:, ::-1, :] if str(header.get("ROWORDER", "")).strip().upper() == "BOTTOM-UP" else data
    pw, ph = picture_size(width, height, long_side)
    colours = mosaic_colours(header, height, width) if planes == 1 else None
    if colours is None:
        values = area_means(top_down, pw, ph)
    elif 2 * pw <= width and 2 * ph <= height:
        values = tent_means(top_down[0], colours, pw, ph)
    else:
        values = area_means(bilinear(top_down[0], colours), pw, ph)
    values.astype("<f8").tofile(os.path.join(out, name + ".f64"))
    with open(os.path.join(out, name + ".stats"), "w") as s:
        for plane in values.astype(np.float32).astype(np.float64):
            finite = plane[np.isfinite(plane)]
            median = np.median(finite)
            mad = np.median(np.abs(finite.astype(np.float32) - median).astype(np.float32).astype(np.float64))
            s.write("%d %r %r %r %r\n" % (finite.size, finite.min(), finite.max(), median, mad))
    with open(os.path.join(out, name + ".txt"), "w") as t:
        t.write("width %d\nheight %d\nbitpix %d\nplanes %d\ndata_offset %d\n" %
                (width, height, header["BITPIX"], planes, offset))
        t.write("bzero %r\nbscale %r\n" % (float(header.get("BZERO", 0.0)), float(header.get("BSCALE", 1.0))))
        if "BLANK" in header and header["BITPIX"] > 0:
            t.write("blank %d\n" % header["BLANK"])
        t.write("long_side %d\npicture %d %d\n" % (long_side, pw, ph))
        for line in facts:
            t.write(line + "\n")


def primary(data, **cards):
    hdu = fits.PrimaryHDU(data)
    for key, value in cards.items():
        hdu.header[key.replace("_", "-")] = value
    return fits.HDUList([hdu])


def refused(name, hdul):
    hdul.writeto(os.path.join(out, name + ".fits"), overwrite=True)
    with open(os.path.join(out, name + ".txt"), "w") as t:
        t.write("refused\n")


# Every sample format, odd sizes so that sampling skips rows and columns.
write("uint8", primary(rng.integers(0, 256, size=(23, 37)).astype(np.uint8)), 16)
write("int16", primary(rng.normal(1000, 300, size=(41, 29)).astype(np.int16)), 16)
write("int32", primary(rng.integers(-2_000_000_000, 2_000_000_000, size=(19, 31)).astype(np.int32)), 12)
write("int64", primary(rng.integers(-(1 << 40), 1 << 40, size=(17, 26)).astype(np.int64)), 13)
write("float32", primary(rng.normal(0, 1, size=(30, 45)).astype(np.float32)), 20)
write("float64", primary(rng.normal(1e5, 3e3, size=(27, 18)).astype(np.float64)), 9)

# BZERO/BSCALE: unsigned 16 and 32 bits, and a scaled 16-bit image.
write("uint16_bzero", primary(rng.integers(0, 65536, size=(33, 50)).astype(np.uint16)), 25)
write("uint32_bzero", primary(rng.integers(0, 1 << 32, size=(14, 21)).astype(np.uint32)), 10)
scaled = fits.PrimaryHDU(rng.integers(-3000, 3000, size=(24, 16)).astype(np.int16))
scaled.header["BSCALE"] = 0.25
scaled.header["BZERO"] = -12.5
write("int16_scaled", fits.HDUList([scaled]), 11)

# Blanks: BLANK in integer data, NaN in float data, on sampled positions.
with_blank = rng.integers(0, 5000, size=(20, 20)).astype(np.int16)
with_blank[1::4, 1::3] = -32768
blank_hdu = fits.PrimaryHDU(with_blank)
blank_hdu.header["BLANK"] = -32768
write("int16_blank", fits.HDUList([blank_hdu]), 10)
nans = rng.normal(500, 50, size=(22, 30)).astype(np.float32)
nans[1, :] = np.nan
nans[5:9, 10:20] = np.nan
nans[12, 3] = np.inf
nans[15, 22] = -np.inf
write("float32_nan", primary(nans), 15)

# Colour, a cube of four planes (its first is shown) and a spectrum.
write("rgb_uint16", primary(rng.integers(0, 65536, size=(3, 18, 24)).astype(np.uint16)), 12)
write("cube4_float32", primary(rng.normal(10, 2, size=(4, 15, 21)).astype(np.float32)), 7)
write("spectrum_1d", primary(rng.normal(3, 1, size=(300,)).astype(np.float32)), 64)

# A larger image, so that the picture takes a few rows of many.
write("int16_large", primary(rng.normal(2000, 100, size=(300, 420)).astype(np.int16)), 64)

# The image in an extension after an empty primary, with and without a table before it.
write("extension_image",
      fits.HDUList([fits.PrimaryHDU(), fits.ImageHDU(rng.normal(7, 1, size=(16, 25)).astype(np.float32))]), 10)
table = fits.BinTableHDU.from_columns([fits.Column(name="flux", format="E", array=np.arange(40, dtype=np.float32))])
write("table_then_image",
      fits.HDUList([fits.PrimaryHDU(), table, fits.ImageHDU(rng.integers(0, 200, size=(9, 13)).astype(np.uint8))]), 8)
described = fits.PrimaryHDU()
described.header["OBJECT"] = "M 31"
described.header["DATE-OBS"] = "2022-10-01T20:00:00"
described.header["INSTRUME"] = "ST-10"
described.header["EXPTIME"] = 60.0
science = fits.ImageHDU(rng.integers(0, 1000, size=(6, 8)).astype(np.int16))
science.header["EXPTIME"] = 90.0
science.header["FILTER"] = "R"
write("keywords_in_primary", fits.HDUList([described, table, science]), 8)
refused("table_only", fits.HDUList([fits.PrimaryHDU(), table]))
refused("empty_primary", fits.HDUList([fits.PrimaryHDU()]))

# Descriptive keywords in their usual forms, and none at all.
small = rng.integers(0, 1000, size=(6, 8)).astype(np.int16)
write("keywords_all", primary(small, OBJECT="M 42", DATE_OBS="2023-01-05T21:14:03.250", EXPTIME=120.0,
                              EXPOSURE=60.0, INSTRUME="ZWO ASI2600MM Pro", TELESCOP="RC8", FILTER="Ha",
                              IMAGETYP="Light Frame", GAIN=100, CCD_TEMP=-10.0, XBINNING=2, YBINNING=2), 8)
write("keywords_time_obs", primary(small, DATE_OBS="2021-06-30", TIME_OBS="23:59:59.5", EXPOSURE=30,
                                   OBJECT="NGC 7000", FILTER="OIII"), 8)
write("keywords_old_date", primary(small, DATE_OBS="14/03/97", INSTRUME="ST-8", XBINNING=3), 8)
write("keywords_date_only", primary(small, DATE_OBS="2020-02-29", EXPTIME=0.001, CCD_TEMP=-20.5), 8)
write("keywords_none", primary(small), 8)

# The keywords with columns of their own: sexagesimal coordinates, FOCPOS
# alone and a quoted filter with blanks before it; then numeric coordinates
# beside sexagesimal ones, both focuser keywords, one binning factor and a
# gain that is no number.
write("keywords_columns", primary(small, FILTER="  Ha", IMAGETYP="Light Frame", GAIN=100, OFFSET=50, CCD_TEMP=-10.2,
                                  SET_TEMP=-10.0, XBINNING=1, YBINNING=2, FOCPOS=12345, AIRMASS=1.2345,
                                  OBJCTRA="05 34 31.9", OBJCTDEC="-05 23 28", TELESCOP="RC8", XPIXSZ=3.76,
                                  FOCALLEN=1624.0), 8)
write("keywords_coordinates", primary(small, RA=83.5, DEC=-5.5, OBJCTRA="05 34 31.9", OBJCTDEC="-05 23 28",
                                      FOCUSPOS=200, FOCPOS=100, XBINNING=3, GAIN="high", IMAGETYP="Dark Frame"), 8)

# Rows stored bottom-up: the picture shows the last data row at the top.
write("int16_bottom_up", primary(rng.normal(500, 40, size=(30, 41)).astype(np.int16), ROWORDER="BOTTOM-UP"), 13)

# One-shot-colour mosaics of a known scene: the raw sky (brighter in green)
# with noise, and a red, a green and a blue patch side by side in the upper
# part. Each file's facts name the patches' picture pixels and the sky's
# picture rows.
SKY = (900.0, 1600.0, 700.0)
COLOUR_NAMES = ("red", "green", "blue")


def bayer(scene, pattern, x_offset, y_offset):
    """The samples a sensor with this pattern makes of a top-down scene (3, H, W)."""
    height, width = scene.shape[1:]
    colours = np.array(PATTERNS[pattern])[(np.arange(height)[:, None] + y_offset) % 2,
                                          (np.arange(width)[None, :] + x_offset) % 2]
    return np.take_along_axis(scene, colours[np.newaxis], 0)[0]


def mosaic_file(data, pattern, offsets, keywords, bottom_up, unit_float):
    """The top-down mosaic as a file: 16-bit unsigned, or float 0-1 as stacking programs write it."""
    data = data[::-1] if bottom_up else data
    data = (data / 65535).astype(np.float32) if unit_float else np.round(data).astype(np.uint16)
    hdu = fits.PrimaryHDU(data)
    hdu.header[keywords[0]] = pattern
    if offsets != (0, 0):
        hdu.header[keywords[1]] = offsets[0]
        hdu.header[keywords[2]] = offsets[1]
    if bottom_up:
        hdu.header["ROWORDER"] = "BOTTOM-UP"
    return fits.HDUList([hdu])


def mosaic(name, width, height, long_side, pattern, offsets=(0, 0), keywords=("BAYERPAT", "XBAYROFF", "YBAYROFF"),
           bottom_up=False, unit_float=False):
    scene = np.array(SKY)[:, None, None] + rng.normal(0, 12, size=(3, height, width))
    top, bottom = height // 5, 2 * height // 5
    pw, ph = picture_size(width, height, long_side)
    facts = []
    for colour, (left, right) in enumerate([(1, 3), (4, 6), (7, 9)]):
        left, right = left * width // 10, right * width // 10
        scene[colour, top:bottom, left:right] += 3000
        # The picture pixels wholly inside the patch, one pixel in from its edges.
        inside = (-(-left * pw // width) + 1, -(-top * ph // height) + 1, right * pw // width - 1,
                  bottom * ph // height - 1)
        facts.append("patch_%s %d %d %d %d" % ((COLOUR_NAMES[colour],) + inside))
    facts.append("sky_rows %d %d" % (-(-ph // 2) + 1, ph))
    data = bayer(scene, pattern, *offsets)
    write(name, mosaic_file(data, pattern, offsets, keywords, bottom_up, unit_float), long_side, facts)


mosaic("mosaic_rggb", 200, 150, 64, "RGGB")
mosaic("mosaic_bggr", 200, 150, 64, "BGGR")
mosaic("mosaic_grbg", 200, 150, 64, "GRBG")
mosaic("mosaic_gbrg", 200, 150, 64, "GBRG")
mosaic("mosaic_rggb_x_offset", 200, 150, 64, "RGGB", offsets=(1, 0))
mosaic("mosaic_rggb_y_offset", 200, 150, 64, "RGGB", offsets=(0, 1))
mosaic("mosaic_bggr_bottom_up", 200, 150, 64, "BGGR", bottom_up=True)
mosaic("mosaic_gbrg_offsets_bottom_up_odd", 201, 151, 64, "GBRG", offsets=(1, 1), bottom_up=True)
mosaic("mosaic_grbg_older_offsets", 200, 150, 64, "GRBG", offsets=(1, 0), keywords=("BAYERPAT", "BAYOFFX", "BAYOFFY"))
mosaic("mosaic_colortyp", 200, 150, 64, "GBRG", keywords=("COLORTYP", "XBAYROFF", "YBAYROFF"))
mosaic("mosaic_float_unit", 201, 150, 64, "RGGB", unit_float=True)
# A picture larger than half the image: the colours are demosaiced.
mosaic("mosaic_demosaiced", 90, 60, 64, "RGGB", offsets=(0, 1), bottom_up=True)
mosaic("mosaic_demosaiced_float", 61, 47, 61, "GRBG", unit_float=True)
# Tall mosaics whose pixels cover more rows than the sums take before they
# are emptied into wider ones (8192 a row parity for 16-bit samples, 64 for
# floats).
tall = bayer(np.array(SKY)[:, None, None] + rng.normal(0, 300, size=(3, 40000, 20)), "GRBG", 0, 0)
write("mosaic_tall_uint16", mosaic_file(tall, "GRBG", (0, 0), ("BAYERPAT",), False, False), 2)
write("mosaic_tall_float", mosaic_file(tall[:3000], "GRBG", (0, 0), ("BAYERPAT",), True, True), 2)
# A pattern no camera has stays grey.
unknown = fits.PrimaryHDU(rng.normal(1000, 30, size=(40, 60)).astype(np.uint16))
unknown.header["BAYERPAT"] = "CMYG"
write("mosaic_unknown_pattern", fits.HDUList([unknown]), 30)


# Star fields with known stars: Gaussian profiles (sigma 1.1 pixels) over a
# sky of 1000 with noise 20. NAME.stars lists each star's top-down column,
# row and peak above the sky.
def star_field(height, width, count):
    y, x = rng.uniform(6, height - 6, count), rng.uniform(6, width - 6, count)
    peaks = rng.uniform(400, 6000, count)
    image = np.zeros((height, width))
    rows, columns = np.arange(height)[:, None], np.arange(width)[None, :]
    for star in range(count):
        box = (slice(int(y[star]) - 6, int(y[star]) + 7), slice(int(x[star]) - 6, int(x[star]) + 7))
        image[box] += peaks[star] * np.exp(-((rows[box[0]] - y[star]) ** 2 + (columns[:, box[1]] - x[star]) ** 2)
                                           / (2 * 1.1 ** 2))
    return image, np.stack([x, y, peaks], axis=1)


def write_stars(name, stars):
    np.savetxt(os.path.join(out, name + ".stars"), stars, fmt="%.3f")


stars, positions = star_field(900, 1200, 60)
write("stars_grey", primary(np.round(1000 + stars + rng.normal(0, 20, stars.shape)).astype(np.uint16)), 128)
write_stars("stars_grey", positions)
# White stars seen through an RGGB mosaic: each colour's flux in proportion
# to that colour's sky, so that the stretched stars come out grey.
stars, positions = star_field(900, 1200, 60)
scene = np.array(SKY)[:, None, None] * (1 + stars / 1000)[np.newaxis] + rng.normal(0, 20, (3, 900, 1200))
write("stars_mosaic", mosaic_file(bayer(scene, "RGGB", 0, 0), "RGGB", (0, 0), ("BAYERPAT",), False, False), 128)
write_stars("stars_mosaic", positions)

# The same stars without noise, Rice-compressed in one-row tiles (fpack's
# default): a picture of areas four rows tall or more reads every other data
# row; also stored bottom-up, the rows read then counted upwards.
def one_row_tiles(name, image, bottom_up):
    data = image[::-1] if bottom_up else image
    cards = {"ROWORDER": "BOTTOM-UP"} if bottom_up else {}
    write(name, primary(data.astype(np.uint16), **cards), 128)
    write_stars(name, positions)
    packed = os.path.join(out, name + ".fits.fz")
    if os.path.exists(packed):
        os.remove(packed)  # fpack never overwrites its output
    subprocess.run(["fpack", "-r", "-O", packed, os.path.join(out, name + ".fits")], check=True)
    filled = data.copy()
    filled[1::2] = data[0::2][: filled[1::2].shape[0]]
    top_down = filled[::-1] if bottom_up else filled
    pw, ph = picture_size(image.shape[1], image.shape[0], 128)
    area_means(top_down[np.newaxis], pw, ph).astype("<f8").tofile(os.path.join(out, name + ".even.f64"))


stars, positions = star_field(900, 1200, 60)
one_row_tiles("stars_rows", np.round(1000 + stars), False)
one_row_tiles("stars_rows_bottom_up", np.round(1000 + stars), True)
