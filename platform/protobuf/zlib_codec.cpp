#include "platform/protobuf/zlib_codec.h"

#include <zlib.h>

#include <cstdint>
#include <new>

namespace kq::pb {
namespace {

Bytef* in(std::string_view data) {
    return reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
}

}  // namespace

std::string zlibCompress(std::string_view data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size, in(data),
                             static_cast<uLong>(data.size()), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) throw std::bad_alloc();  // compressBound makes Z_BUF_ERROR impossible
    out.resize(size);
    return out;
}

std::optional<std::string> zlibInflate(std::string_view data, size_t maxSize) {
    if (data.size() > UINT32_MAX) return std::nullopt;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return std::nullopt;
    zs.next_in = in(data);
    zs.avail_in = static_cast<uInt>(data.size());

    std::string out;
    char chunk[16384];
    int rc = Z_OK;
    // inflate answers Z_BUF_ERROR once it can make no progress: a truncated stream ends here.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        const size_t produced = sizeof chunk - zs.avail_out;
        if (out.size() + produced > maxSize) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(chunk, produced);
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || zs.avail_in != 0) return std::nullopt;
    return out;
}

}  // namespace kq::pb
