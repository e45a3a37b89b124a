/*
 * Reads and writes protocol-buffer bytes, check frames and zlib streams for the fake broker
 * without using the client's codec. scanFields is the core: it splits a message into number, wire
 * type and value, and every reader below is built on it. readLiveWatches and readMemoryUsage call
 * it again on each nested message, and they leave all of their error text in the shared `error`
 * string. The writers (putVarint, commandRecord, handleArray, checkFrame) build what the broker
 * sends. Each Field's `bytes` is a view into the scanned input, so that input must outlive the
 * fields.
 */
#include "fake_log_broker_wire.h"

#include <zlib.h>

#include <cstring>

namespace kq::fakes::brokerwire {
namespace {

// Reads at most 10 bytes, which is enough for 64 bits. It returns false when the input ends
// mid-varint or when a tenth byte still has its continuation bit set.
bool varintAt(std::string_view in, size_t& pos, uint64_t& out) {
    out = 0;
    for (unsigned i = 0; i < 10; ++i) {
        if (pos >= in.size()) return false;
        const auto b = static_cast<uint8_t>(in[pos++]);
        out |= uint64_t(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return true;
    }
    return false;
}

// The caller must make sure `pos + n` is in range. With n = 0 it returns 0.
uint64_t littleEndianAt(std::string_view in, size_t pos, unsigned n) {
    uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) v |= uint64_t(static_cast<uint8_t>(in[pos + i])) << (8 * i);
    return v;
}

}  // namespace

// The key splits into number and wire type as key >> 3 and key & 7: 0x25 is field 4 with wire type
// 5. Wire types 3, 4, 6 and 7 fall to the default case.
bool scanFields(std::string_view in, std::vector<Field>& fields, std::string& error) {
    fields.clear();
    size_t pos = 0;
    while (pos < in.size()) {
        uint64_t key;
        // The comma expression sets `error` and returns false in one statement. Every failure
        // below uses this form.
        if (!varintAt(in, pos, key)) return error = "bad key varint", false;
        Field f;
        f.number = static_cast<uint32_t>(key >> 3);
        f.wireType = static_cast<unsigned>(key & 7);
        if (f.number == 0) return error = "field number 0", false;
        switch (f.wireType) {
            case 0:
                if (!varintAt(in, pos, f.value)) return error = "bad varint value", false;
                break;
            case 1:
            case 5: {
                const unsigned n = f.wireType == 1 ? 8 : 4;
                // `pos` never passes `in.size()`, so this subtraction cannot wrap, where `pos + n
                // > size` could.
                if (in.size() - pos < n) return error = "fixed value past the end", false;
                f.value = littleEndianAt(in, pos, n);
                pos += n;
                break;
            }
            case 2: {
                uint64_t len;
                if (!varintAt(in, pos, len)) return error = "bad length varint", false;
                // Comparing against the bytes that remain, and not `pos + len`, keeps a huge
                // length varint from overflowing.
                if (len > in.size() - pos) return error = "length past the end", false;
                f.bytes = in.substr(pos, len);
                pos += len;
                break;
            }
            default:
                return error = "wire type " + std::to_string(f.wireType), false;
        }
        fields.push_back(f);
    }
    return true;
}

// The low bit is the sign. For example, 3 gives (3 >> 1) ^ -1 = -2, and 4 gives 2.
int32_t zigzagToInt32(uint64_t v) {
    const auto u = static_cast<uint32_t>(v);
    return static_cast<int32_t>(u >> 1) ^ -static_cast<int32_t>(u & 1);
}

int64_t zigzagToInt64(uint64_t v) {
    return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1);
}

double bitsToDouble(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Every frame is joined into one buffer, so the hash depends on the bytes and not on where one
// frame ends and the next begins.
uint32_t murmurOfFrames(const std::vector<std::string>& frames) {
    std::string all;
    for (const auto& f : frames) all += f;
    constexpr uint32_t m = 0x5BD1E995;
    auto mmix = [](uint32_t& h, uint32_t k) {
        k *= m;
        k ^= k >> 24;
        k *= m;
        h *= m;
        h ^= k;
    };
    uint32_t h = 0;
    size_t i = 0;
    for (; i + 4 <= all.size(); i += 4) mmix(h, static_cast<uint32_t>(littleEndianAt(all, i, 4)));
    // The last 0 to 3 bytes are always mixed as one little-endian word, even when none are left,
    // and then the total length is mixed in.
    mmix(h, static_cast<uint32_t>(littleEndianAt(all, i, static_cast<unsigned>(all.size() - i))));
    mmix(h, static_cast<uint32_t>(all.size()));
    h ^= h >> 13;
    h *= m;
    h ^= h >> 15;
    return h;
}

// Byte 0 is the lowest 8 bits of the hash.
std::string checkFrame(const std::vector<std::string>& frames) {
    const uint32_t h = murmurOfFrames(frames);
    return std::string{static_cast<char>(h), static_cast<char>(h >> 8), static_cast<char>(h >> 16),
                       static_cast<char>(h >> 24)};
}

// The do-while writes one byte even for 0. For 300 it writes 0xAC (the low 7 bits with the
// continuation bit) and then 0x02.
void putVarint(std::string& out, uint64_t v) {
    do {
        uint8_t b = v & 0x7F;
        v >>= 7;
        if (v) b |= 0x80;
        out.push_back(static_cast<char>(b));
    } while (v);
}

std::string commandRecord(int32_t command, std::string_view args) {
    std::string out;
    out.push_back(0x08);
    // This is zigzag encoding. For -4 it gives 0xFFFFFFF8 ^ 0xFFFFFFFF = 7, so key 0x08 (field 1,
    // varint) is followed by 0x07.
    putVarint(out, (static_cast<uint32_t>(command) << 1) ^ static_cast<uint32_t>(command >> 31));
    if (!args.empty()) {
        out.push_back(0x12);
        putVarint(out, args.size());
        out.append(args);
    }
    return out;
}

// For {1, 300} the result is 0A 03 01 AC 02: key 0x0A (field 1, wire type 2), the packed length 3,
// then both varints. An empty list encodes as nothing at all.
std::string handleArray(const std::vector<uint64_t>& handles) {
    if (handles.empty()) return {};
    std::string packed;
    for (auto h : handles) putVarint(packed, h);
    std::string out(1, 0x0A);
    putVarint(out, packed.size());
    return out + packed;
}

namespace {

// This writes `error` only on a mismatch. Because of that, an else branch that finds `error`
// non-empty knows the field number matched but the wire type did not.
bool wireTypeIs(const Field& f, unsigned wireType, std::string& error) {
    if (f.wireType == wireType) return true;
    error = "field " + std::to_string(f.number) + " has wire type " + std::to_string(f.wireType);
    return false;
}

}  // namespace

bool readLiveWatches(std::string_view data, std::vector<Watch>& watches, std::string& error) {
    watches.clear();
    std::vector<Field> outer, inner;
    if (!scanFields(data, outer, error)) return false;
    for (const auto& f : outer) {
        if (f.number != 1) return error = "unknown field " + std::to_string(f.number), false;
        if (!wireTypeIs(f, 2, error) || !scanFields(f.bytes, inner, error)) return false;
        Watch w;
        for (const auto& g : inner) {
            // A known number with the wrong wire type makes wireTypeIs fail and falls to the else
            // branch, which keeps wireTypeIs's message. Any other number gets "unknown watch
            // field".
            if (g.number == 1 && wireTypeIs(g, 2, error))
                w.name = g.bytes;
            else if (g.number == 2 && wireTypeIs(g, 2, error))
                w.value = g.bytes;
            else if (g.number == 3 && wireTypeIs(g, 0, error))
                w.align = static_cast<uint32_t>(g.value);
            else
                return error.empty() ? (error = "unknown watch field", false) : false;
        }
        watches.push_back(std::move(w));
    }
    return true;
}

bool readMemoryUsage(std::string_view data, MemoryUsage& usage, std::string& error) {
    usage = {};
    std::vector<Field> outer, inner, innermost;
    if (!scanFields(data, outer, error)) return false;
    for (const auto& f : outer) {
        // Field 2 (allocated bytes) may appear at any place among the entries. If it is repeated,
        // the last value wins.
        if (f.number == 2) {
            if (!wireTypeIs(f, 0, error)) return false;
            usage.allocatedBytes = zigzagToInt64(f.value);
            usage.hasAllocatedBytes = true;
            continue;
        }
        if (f.number != 1) return error = "unknown field " + std::to_string(f.number), false;
        if (!wireTypeIs(f, 2, error) || !scanFields(f.bytes, inner, error)) return false;
        MemoryEntry e;
        for (const auto& g : inner) {
            if (g.number == 1 && wireTypeIs(g, 2, error)) {
                e.className = g.bytes;
            } else if (g.number == 2 && wireTypeIs(g, 0, error)) {
                e.classHandle = g.value;
            } else if (g.number == 3 && wireTypeIs(g, 0, error)) {
                e.instanceCount = zigzagToInt32(g.value);
            } else if (g.number == 4 && wireTypeIs(g, 2, error)) {
                if (!scanFields(g.bytes, innermost, error)) return false;
                std::string caption;
                // Within a caption message, the last field 1 wins and other field numbers are
                // skipped. A wrong wire type is caught by the `error` check after the loop.
                for (const auto& h : innermost)
                    if (h.number == 1 && wireTypeIs(h, 2, error)) caption = h.bytes;
                if (!error.empty()) return false;
                e.captions.push_back(std::move(caption));
            } else {
                return error.empty() ? (error = "unknown entry field", false) : false;
            }
        }
        usage.entries.push_back(std::move(e));
    }
    return true;
}

// compressBound gives the largest size compress can produce. compress then writes the real size
// into `n`, and the buffer is cut to that size.
std::string zlibDeflate(std::string_view text) {
    uLongf n = compressBound(text.size());
    std::string out(n, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
             text.size());
    out.resize(n);
    return out;
}

// The output is collected in 4 KiB steps until inflate stops returning Z_OK.
bool zlibInflate(std::string_view data, std::string& text) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    text.clear();
    int rc;
    do {
        char buf[4096];
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        text.append(buf, sizeof buf - zs.avail_out);
    } while (rc == Z_OK && text.size() < (64u << 20));
    inflateEnd(&zs);
    // A truncated stream ends without Z_STREAM_END, and bytes left after the stream leave avail_in
    // above 0. Either case returns false.
    return rc == Z_STREAM_END && zs.avail_in == 0;
}

}  // namespace kq::fakes::brokerwire
