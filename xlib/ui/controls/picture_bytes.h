#pragma once

#include <QByteArray>
#include <QImage>
#include <string>

// Pictures that come from outside (an icon server, a cache folder anyone can write) are drawn
// from their own bytes only, and never cost more memory than an icon needs.
namespace kq::ui {

// A picture file whose own size is larger than this on either side is no icon: refused before
// it is decoded (a 122 KB PNG can declare 6000 x 6000 pixels, 137 MB decoded).
inline constexpr int kMaxIconFileSide = 1024;
// What is kept of a picture: larger ones are scaled down to this on their longer side. Icons are
// drawn at a few dozen pixels.
inline constexpr int kMaxIconSide = 256;

// Why `svg` may not be drawn, or empty when it may. It must be well-formed XML that Qt's
// renderer reads, and it must refer to nothing outside its own bytes: Qt's renderer would open
// the local file an <image xlink:href="..."> names, on the calling thread, and a pipe there
// (/dev/stdin) hangs it. So an href is either "#id" inside the drawing or a "data:" picture of at
// most kMaxIconFileSide a side; no external entity, no style sheet instruction; a compressed
// (svgz) drawing is refused, its size unknown until inflated.
std::string svgProblem(const QByteArray& svg);
// The same without asking Qt's renderer: for code that makes a renderer of the bytes anyway.
std::string svgSourceProblem(const QByteArray& svg);

// The picture in `bytes` (PNG, JPEG, BMP, GIF ...), decoded only when the size its file
// declares is at most kMaxIconFileSide a side, and scaled down to kMaxIconSide when larger than
// that. Null with `problem` set ("is 6000 x 6000 pixels, ...", "is not a picture") otherwise.
QImage decodeIconImage(const QByteArray& bytes, std::string& problem);

// An image already decoded, scaled down to at most kMaxIconSide a side.
QImage boundedIconImage(const QImage& image);

}  // namespace kq::ui
