/*
 * Compresses text into zlib-format bytes with zlib's one-shot compress2, and inflates such bytes
 * back through a streaming loop.
 */
#include "zorv/client/zlib_bytes.h"

#include <zlib.h>

LogBytes zlibCompress(std::string_view text) {
    if (text.empty()) return {};
    // compressBound is the worst case; compress2 lowers size to the bytes written, which the
    // resize trims to.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    LogBytes out(size);
    if (compress2(out.data(), &size, reinterpret_cast<const Bytef*>(text.data()),
                  static_cast<uLong>(text.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return {};
    out.resize(size);
    return out;
}

bool zlibInflate(const LogBytes& data, std::string& out) {
    out.clear();
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = const_cast<Bytef*>(data.data());
    zs.avail_in = static_cast<uInt>(data.size());
    char buf[4096];
    int rc = Z_OK;
    // Each round fills at most 4096 bytes; Z_OK means more remains. Truncated input would
    // otherwise repeat Z_BUF_ERROR forever.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, sizeof buf - zs.avail_out);
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // truncated input
    }
    inflateEnd(&zs);
    // out keeps any partial text even when this is false.
    return rc == Z_STREAM_END;
}
