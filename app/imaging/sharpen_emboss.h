// Sharpen and Emboss.
#pragma once

#include "imaging/neighbourhood_buffers.h"

// Sharpen with factor x: with D = (window sum) - N c for the centre value c,
// the output is c - x D in double precision, truncated toward zero, clamped.
// The centre moves away from the window mean by x N times its distance from
// it. False for invalid buffers, window size or a factor that is not finite.
bool SharpenFilter(const NeighbourhoodBuffers& buffers, int n, double factor);

// The light of the relief: azimuth 2.355 rad, elevation 0.785 rad, as
// integer vector components (each truncated toward zero from the unit vector
// times 255.9).
struct EmbossLight {
    int x, y, z;
};
EmbossLight EmbossLightVector();

// Emboss with relief depth n: a shade per pixel from the relief of the first
// byte of each pixel (the blue byte of a colour image), lit by
// EmbossLightVector(), with surface normal (Nx, Ny, 1530 / n) from the
// 3 x 3 neighbourhood:
//   Nx = (TL + ML + BL) - (TR + MR + BR), Ny = (BL + BC + BR) - (TL + TC + TR)
//   shade = Lz when Nx = Ny = 0; otherwise d = N.L, 0 when d < 0, else
//   d / |N| truncated.
// Without colour every selected byte becomes the shade; with colour each
// becomes (source byte x shade) / 256, truncated. Only pixels with a full
// 3 x 3 neighbourhood are written (1 <= x <= width - 2, 1 <= y <= height - 2);
// the outermost rows and columns keep what the destination held. n is made
// odd like a window size but may be any size from 1 up. False for invalid
// buffers or n < 1.
bool EmbossFilter(const NeighbourhoodBuffers& buffers, int n, bool colour);
