"""Writes the tiled reader's reference files: images made with numpy and
astropy, compressed with Debian's fpack, and the values two independent
readers take from each compressed file.

For every case NAME this writes:
  NAME.fits         the image as astropy wrote it
  NAME.fz           fpack's output
  NAME.funpack.f32  the values of funpack's decompression of NAME.fz, read by
                    astropy as stored and scaled here by the header's BZERO
                    and BSCALE, NaN for BLANK: little-endian float32, plane
                    after plane (the planes a reader shows: 3 of a colour
                    cube, else the first), row after row
  NAME.astropy.f32  the same from astropy's own reading of NAME.fz (which
                    it cannot do for NOCOMPRESS); astropy 5.2 leaves the
                    pixels of a quantised image's ZBLANK keyword as numbers,
                    where funpack (rightly) has NaN
  cases.txt         the case names, one a line
  NAME.txt          "key value" lines: width, height, planes, bitpix,
                    compression (ZCMPTYPE), codec (the decoder the tiles need:
                    gzip, rice, plio, hcompress or none) and the descriptive
                    keywords the original carries (keyword KEY) with their
                    values as astropy reads them (value KEY VALUE)
"""
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = np.random.default_rng(20261213)


def sky(shape, mean, sigma, dtype, stars=4):
    """Noise around a mean with a few bright stars, as integers or floats."""
    image = rng.normal(mean, sigma, shape)
    height, width = shape[-2], shape[-1]
    y, x = np.mgrid[0:height, 0:width]
    for _ in range(stars):
        cy, cx = rng.uniform(0, height), rng.uniform(0, width)
        image = image + 20 * sigma * np.exp(-((y - cy) ** 2 + (x - cx) ** 2) / 4.0)
    if np.issubdtype(dtype, np.integer):
        info = np.iinfo(dtype)
        image = np.clip(np.round(image), info.min, info.max)
    return image.astype(dtype)


DESCRIBED = {"OBJECT": "M 31", "DATE-OBS": "2026-12-13T21:14:03.250", "EXPTIME": 120.0, "FILTER": "Ha",
             "ZD": 32.5}


def primary(data, **cards):
    hdu = fits.PrimaryHDU(data)
    for key, value in cards.items():
        hdu.header[key] = value
    return fits.HDUList([hdu])


def shown(data, header):
    """The planes a reader shows, as physical values, NaN for blanks."""
    raw = np.asarray(data)
    values = raw.astype(np.float64)
    if header["BITPIX"] > 0:
        values = float(header.get("BZERO", 0.0)) + float(header.get("BSCALE", 1.0)) * values
        if "BLANK" in header:
            values[raw == header["BLANK"]] = np.nan
    else:
        values = float(header.get("BZERO", 0.0)) + float(header.get("BSCALE", 1.0)) * values
    if values.ndim == 1:
        values = values[np.newaxis, np.newaxis, :]
    elif values.ndim == 2:
        values = values[np.newaxis, :, :]
    else:
        values = values.reshape((-1,) + values.shape[-2:])
    planes = 3 if values.shape[0] == 3 else 1
    return values[:planes].astype(np.float32), planes


def write(name, hdul, options, codec):
    plain = os.path.join(out, name + ".fits")
    packed = os.path.join(out, name + ".fz")
    unpacked = os.path.join(out, name + ".unpacked.fits")
    for path in (plain, packed, unpacked):
        if os.path.exists(path):
            os.remove(path)
    hdul.writeto(plain)
    # fpack never overwrites its output.
    subprocess.run(["fpack"] + options + ["-O", packed, plain], check=True)
    subprocess.run(["funpack", "-O", unpacked, packed], check=True)
    with fits.open(unpacked, do_not_scale_image_data=True) as f:
        index = next(i for i, h in enumerate(f) if h.is_image and h.header.get("NAXIS", 0) > 0)
        expected, planes = shown(f[index].data, f[index].header)
        header = f[index].header
    expected.astype("<f4").tofile(os.path.join(out, name + ".funpack.f32"))
    # Integers as stored; floats as astropy restores them (it keeps ZBLANK
    # values instead of NaN when asked not to scale).
    with fits.open(packed, do_not_scale_image_data=header["BITPIX"] > 0) as f:
        compressed = next(h for h in f if isinstance(h, fits.CompImageHDU))
        compression = compressed._header["ZCMPTYPE"]
        # astropy does not read tiles left uncompressed.
        if compression != "NOCOMPRESS":
            values, _ = shown(compressed.data, compressed.header)
            values.astype("<f4").tofile(os.path.join(out, name + ".astropy.f32"))
    height, width = expected.shape[1], expected.shape[2]
    with open(os.path.join(out, name + ".txt"), "w") as t:
        t.write("width %d\nheight %d\nplanes %d\nbitpix %d\n" % (width, height, planes, header["BITPIX"]))
        t.write("compression %s\ncodec %s\n" % (compression, codec))
        for key in DESCRIBED:
            if key in header:
                t.write("value %s %s\n" % (key, header[key]))
    os.remove(unpacked)


CASES = []


def case(name, hdul, options, codec):
    CASES.append(name)
    write(name, hdul, options, codec)


# Integers of every width through every algorithm that takes them.
u8 = sky((23, 37), 60, 8, np.uint8)
i16 = sky((23, 37), -200, 900, np.int16)
i32 = sky((23, 37), 100000, 40000, np.int32)
u16 = sky((19, 29), 40000, 3000, np.uint16)
for options, codec, suffix in [(["-g"], "gzip", "gzip1"), (["-g2"], "gzip", "gzip2"), (["-r"], "rice", "rice"),
                               (["-h"], "hcompress", "hcompress")]:
    case("uint8_" + suffix, primary(u8, **DESCRIBED), options, codec)
    case("int16_" + suffix, primary(i16), options, codec)
    case("int32_" + suffix, primary(i32), options, codec)
# fpack leaves tiles uncompressed for 16 and 32-bit integers and floats only.
case("int16_nocompress", primary(i16), ["-d"], "none")
case("int32_nocompress", primary(i32), ["-d"], "none")
case("uint16_bzero_rice", primary(u16), ["-r"], "rice")
case("uint16_bzero_gzip2", primary(u16), ["-g2"], "gzip")
case("uint8_plio", primary(u8), ["-p"], "plio")
case("int16_plio", primary(np.abs(i16)), ["-p"], "plio")
blanked = i16.copy()
blanked[3, 4:9] = -32768
case("int16_blank_rice", primary(blanked, BLANK=-32768), ["-r"], "rice")
case("int16_blank_gzip1", primary(blanked, BLANK=-32768), ["-g"], "gzip")
case("int16_scaled_gzip1", primary(i16, BZERO=100.0, BSCALE=0.25), ["-g"], "gzip")
# Physical values that are floats, though BSCALE times the widest 16-bit
# sample would not be: the reader's careful conversion.
case("int16_wide_scale_gzip1", primary(i16, BSCALE=1e34), ["-g"], "gzip")
case("hcompress_lossy_tiles", primary(sky((40, 48), 1000, 30, np.int16)), ["-h", "-s", "4", "-t", "20,16"],
     "hcompress")

# Colour cubes, and geometries that cut tiles short.
rgb = sky((3, 17, 21), 120, 25, np.uint8)
case("rgb_gzip1", primary(rgb), ["-g"], "gzip")
case("rgb_rice", primary(rgb), ["-r"], "rice")
case("rgb_hcompress", primary(rgb), ["-h"], "hcompress")
# Tiles of two planes, cut short along every axis.
case("rgb_cube_tiles_gzip2", primary(rgb), ["-g2", "-t", "10,5,2"], "gzip")
case("odd_tiles_gzip2", primary(sky((13, 11), 500, 40, np.int16)), ["-g2", "-t", "4,5"], "gzip")
case("odd_tiles_rice", primary(sky((13, 11), 500, 40, np.int16)), ["-r", "-t", "4,5"], "rice")
case("one_pixel_gzip1", primary(np.array([[1234]], dtype=np.int16)), ["-g"], "gzip")
case("one_row_gzip1", primary(sky((1, 50), 500, 40, np.int16)), ["-g"], "gzip")
case("one_column_rice", primary(sky((50, 1), 500, 40, np.int16)), ["-r"], "rice")
case("whole_image_tile_gzip2", primary(sky((30, 40), 500, 40, np.int32)), ["-g2", "-w"], "gzip")

# The image after tables and an empty image extension.
frame = fits.HDUList([fits.PrimaryHDU(), fits.BinTableHDU.from_columns([fits.Column("A", "J", array=[1, 2])]),
                      fits.ImageHDU(), fits.ImageHDU(sky((15, 19), 300, 20, np.int16))])
frame[0].header["OBJECT"] = "M 31"
frame[3].header["FILTER"] = "Ha"
case("extensions_first_rice", frame, ["-r"], "rice")
case("extensions_first_gzip1", frame, ["-g"], "gzip")

# Floats: quantised with each dithering (seed 9990 wraps the sequence's
# index within the rows), lossless, and tiles the compressor could not
# quantise (constant rows, infinities).
f32 = sky((23, 37), 1000, 30, np.float32)
f32[4, 5:9] = np.nan
f32[6, 0:6] = 0
f32[7, :] = 0
case("float32_dither1_rice", primary(f32, **DESCRIBED), ["-q9990", "4"], "rice")
case("float32_dither2_rice", primary(f32), ["-qz9990", "4"], "rice")
case("float32_nodither_rice", primary(f32), ["-q0", "4"], "rice")
case("float32_dither1_gzip1", primary(f32), ["-g", "-q", "4"], "gzip")
case("float32_dither2_gzip2", primary(f32), ["-g2", "-qz", "4"], "gzip")
case("float32_dither1_hcompress", primary(f32), ["-h", "-q", "4"], "hcompress")
case("float32_lossless_gzip1", primary(f32), ["-g", "-q", "0"], "gzip")
# IEEE values in UNCOMPRESSED_DATA, through 64-bit (Q) descriptors.
case("float32_nocompress", primary(f32), ["-d"], "none")
case("float32_lossless_gzip2", primary(f32), ["-g2", "-q", "0"], "gzip")
awkward = sky((9, 11), 1000, 30, np.float32)
awkward[2, :] = 5.0
awkward[4, :] = np.nan
awkward[6, 3] = np.inf
case("float32_fallback_rice", primary(awkward), ["-q", "4"], "rice")
case("float32_fallback_gzip1", primary(awkward), ["-g", "-q", "4"], "gzip")
# A tile of more than 10000 pixels runs through the whole sequence.
case("float32_large_tile_rice", primary(sky((100, 150), 1000, 30, np.float32)), ["-q", "4", "-w"], "rice")
f64 = sky((17, 23), -5.0, 0.5, np.float64)
f64[2, 3] = np.nan
case("float64_dither1_rice", primary(f64), ["-q", "4"], "rice")
case("float64_lossless_gzip1", primary(f64), ["-g", "-q", "0"], "gzip")
case("float32_rgb_dither2_rice", primary(sky((3, 9, 13), 10, 2, np.float32)), ["-qz", "8"], "rice")

with open(os.path.join(out, "cases.txt"), "w") as c:
    c.write("\n".join(CASES) + "\n")

# Plain files for the plain copy: what it converts (64-bit samples) and
# what it keeps (an image in an extension, with BLANK).
PLAIN = {
    "plain_int64": primary(sky((7, 9), 1e12, 1e9, np.int64), OBJECT="M 31"),
    "plain_float64": primary(np.where(rng.uniform(size=(7, 9)) < 0.1, np.nan, rng.normal(0, 1e30, (7, 9)))),
    "plain_extension_int16": fits.HDUList([fits.PrimaryHDU(), fits.ImageHDU(blanked)]),
    "plain_float32_scaled": primary(f32, BZERO=10.0, BSCALE=2.0),
}
# Beyond the largest float: the copy holds the largest float.
PLAIN["plain_float64"][0].data[1, 2] = -1e300
PLAIN["plain_extension_int16"][0].header["OBJECT"] = "M 31"
PLAIN["plain_extension_int16"][1].header["BLANK"] = -32768
PLAIN["plain_extension_int16"][1].header["FILTER"] = "Ha"
for name, hdul in PLAIN.items():
    hdul.writeto(os.path.join(out, name + ".fits"), overwrite=True)
with open(os.path.join(out, "plain_cases.txt"), "w") as c:
    c.write("\n".join(PLAIN) + "\n")
