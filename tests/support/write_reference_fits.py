"""Writes FITS files with astropy in every sample format our readers take,
each with the values astropy reads back.

For every case NAME this writes NAME.fits and NAME.f64: the image's values as
astropy scales them (BZERO/BSCALE applied), little-endian float64, in file
order (plane after plane, row after row, first row first). Blank float
samples stay NaN here, as our readers leave them out of the statistics.
For the files with blanks it also writes NAME.nanstats: numpy's nanmin,
nanmax, nansum and nanmean of those values and the count of finite ones,
five little-endian float64 numbers.
"""
import os
import sys

import numpy as np
from astropy.io import fits

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
rng = np.random.default_rng(20261212)


def write(name, hdu, nanstats=False):
    path = os.path.join(out, name + ".fits")
    hdu.writeto(path, overwrite=True)
    with fits.open(path) as f:
        values = np.asarray(f[0].data, dtype=np.float64)
    values.astype("<f8").tofile(os.path.join(out, name + ".f64"))
    if nanstats:
        stats = [np.nanmin(values), np.nanmax(values), np.nansum(values), np.nanmean(values),
                 np.count_nonzero(np.isfinite(values))]
        np.array(stats, dtype="<f8").tofile(os.path.join(out, name + ".nanstats"))


def nan_border(image, width):
    """The image with its outer `width` rows and columns blank, in every plane."""
    image[..., :width, :] = np.nan
    image[..., -width:, :] = np.nan
    image[..., :, :width] = np.nan
    image[..., :, -width:] = np.nan
    return image


# The value ranges keep clear of the reader's outlier guards: 16-bit values
# stay within 32767 of the first, 32-bit sums of two values below 2^32 - 1.
write("uint8", fits.PrimaryHDU(rng.integers(0, 256, size=(23, 37)).astype(np.uint8)))
write("int16", fits.PrimaryHDU(rng.integers(0, 30000, size=(19, 31)).astype(np.int16)))
write("uint16_bzero", fits.PrimaryHDU(rng.integers(30000, 60000, size=(17, 29)).astype(np.uint16)))
scaled = fits.PrimaryHDU(rng.integers(-3000, 3000, size=(13, 11)).astype(np.int16))
scaled.header["BSCALE"] = 0.5
scaled.header["BZERO"] = 100.0
write("int16_scaled", scaled)
write("int32", fits.PrimaryHDU(rng.integers(0, 2_000_000_000, size=(11, 15)).astype(np.int32)))
write("uint32_bzero", fits.PrimaryHDU(rng.integers(1_000_000, 2_000_000_000, size=(9, 14)).astype(np.uint32)))
blank = rng.normal(1000, 250, size=(21, 33)).astype(np.float32)
blank[0, :5] = np.nan  # blank pixels first, as at the edge of a mosaic
write("float32_blank", fits.PrimaryHDU(blank), nanstats=True)
write("rgb_uint8", fits.PrimaryHDU(rng.integers(0, 256, size=(3, 12, 20)).astype(np.uint8)))
write("rgb_float32", fits.PrimaryHDU(rng.normal(0, 1, size=(3, 10, 16)).astype(np.float32)))
# Frames whose blank border surrounds data far above 0, as a registered or
# mosaicked frame has it: the finite samples alone set the levels.
border = nan_border(rng.uniform(104, 163, size=(24, 40)).astype(np.float32), 3)
write("float32_nan_border", fits.PrimaryHDU(border), nanstats=True)
rgb_border = nan_border(rng.normal(5000, 800, size=(3, 14, 18)).astype(np.float32), 2)
write("rgb_float32_nan_border", fits.PrimaryHDU(rgb_border), nanstats=True)
write("float32_all_nan", fits.PrimaryHDU(np.full((6, 7), np.nan, dtype=np.float32)))
