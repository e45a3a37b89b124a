#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kq::json {

// The paths of the properties a write recorded (root.units.Item0.PC, ...), in the order written.
// A save records one path per property, tens of thousands for a long list, so the paths share
// one text buffer and an end offset each instead of one heap string each. Entries are views into
// the buffer: valid until the list is changed.
class XPropertyPaths {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;

        const_iterator() = default;
        const_iterator(const XPropertyPaths* paths, std::size_t index)
            : fPaths(paths), fIndex(index) {}

        std::string_view operator*() const { return (*fPaths)[fIndex]; }
        std::string_view operator[](difference_type n) const { return *(*this + n); }
        const_iterator& operator++() {
            ++fIndex;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++fIndex;
            return old;
        }
        const_iterator& operator--() {
            --fIndex;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator old = *this;
            --fIndex;
            return old;
        }
        const_iterator& operator+=(difference_type n) {
            fIndex = static_cast<std::size_t>(static_cast<difference_type>(fIndex) + n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) { return *this += -n; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.fIndex) - static_cast<difference_type>(b.fIndex);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) {
            return a.fIndex == b.fIndex;
        }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.fIndex <=> b.fIndex;
        }

    private:
        const XPropertyPaths* fPaths = nullptr;
        std::size_t fIndex = 0;
    };
    using iterator = const_iterator;
    using value_type = std::string_view;
    using size_type = std::size_t;

    XPropertyPaths() = default;
    XPropertyPaths(const XPropertyPaths& other) : fEnds(other.fEnds) {
        GrowText(other.fUsed);
        if (other.fUsed > 0) std::memcpy(fText.get(), other.fText.get(), other.fUsed);
        fUsed = other.fUsed;
    }
    XPropertyPaths& operator=(const XPropertyPaths& other) {
        if (this != &other) *this = XPropertyPaths(other);
        return *this;
    }
    XPropertyPaths(XPropertyPaths&& other) noexcept
        : fText(std::move(other.fText)),
          fCapacity(std::exchange(other.fCapacity, 0)),
          fUsed(std::exchange(other.fUsed, 0)),
          fEnds(std::move(other.fEnds)) {
        other.fEnds.clear();
    }
    XPropertyPaths& operator=(XPropertyPaths&& other) noexcept {
        if (this != &other) {
            fText = std::move(other.fText);
            fCapacity = std::exchange(other.fCapacity, 0);
            fUsed = std::exchange(other.fUsed, 0);
            fEnds = std::move(other.fEnds);
            other.fEnds.clear();
        }
        return *this;
    }

    std::size_t size() const { return fEnds.size(); }
    bool empty() const { return fEnds.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : fEnds[i - 1];
        return std::string_view(fText.get() + begin, fEnds[i] - begin);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Room for `paths` entries of `chars` characters in all without moving anything.
    void reserve(std::size_t paths, std::size_t chars = 0) {
        fEnds.reserve(paths);
        if (chars > fCapacity) GrowText(chars);
    }
    std::size_t capacity() const { return fEnds.capacity(); }
    std::size_t textSize() const { return fUsed; }
    std::size_t textCapacity() const { return fCapacity; }
    void clear() {
        fUsed = 0;
        fEnds.clear();
    }

    void push_back(std::string_view path) {
        Copy(Room(path.size()), path);
        Commit(path.size());
    }
    // Records `owner` + "." + `name` without building the path first.
    void push_back(std::string_view owner, std::string_view name) {
        const std::size_t size = owner.size() + 1 + name.size();
        char* const out = Room(size);
        Copy(out, owner);
        out[owner.size()] = '.';
        Copy(out + owner.size() + 1, name);
        Commit(size);
    }

    // One std::string per path, for callers that keep or change single entries.
    std::vector<std::string> toStrings() const {
        std::vector<std::string> out;
        out.reserve(size());
        for (std::string_view path : *this) out.emplace_back(path);
        return out;
    }

    // Same paths in the same order (the ends fix where each path starts and stops).
    friend bool operator==(const XPropertyPaths& a, const XPropertyPaths& b) {
        return a.fEnds == b.fEnds &&
               std::string_view(a.fText.get(), a.fUsed) == std::string_view(b.fText.get(), b.fUsed);
    }

private:
    // Where the next `size` characters go. The text is a buffer filled up to fUsed, so a path
    // costs one test for room and its copies.
    char* Room(std::size_t size) {
        if (fCapacity - fUsed < size) GrowText(std::max(2 * fCapacity, fUsed + size));
        return fText.get() + fUsed;
    }
    void Commit(std::size_t size) {
        fUsed += size;
        fEnds.push_back(fUsed);
    }
    // Paths and their parts are short: copied by two overlapping moves of a fixed size rather
    // than by a call.
    static void Copy(char* out, std::string_view text) {
        const char* in = text.data();
        const std::size_t n = text.size();
        if (n > 32) {
            std::memcpy(out, in, n);
        } else if (n >= 16) {
            std::memcpy(out, in, 16);
            std::memcpy(out + n - 16, in + n - 16, 16);
        } else if (n >= 8) {
            std::memcpy(out, in, 8);
            std::memcpy(out + n - 8, in + n - 8, 8);
        } else if (n >= 4) {
            std::memcpy(out, in, 4);
            std::memcpy(out + n - 4, in + n - 4, 4);
        } else {
            for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
        }
    }
    // The room is left as it is: every byte is written before it is read.
    void GrowText(std::size_t size) {
        if (size <= fCapacity) return;
        auto text = std::make_unique_for_overwrite<char[]>(size);
        if (fUsed > 0) std::memcpy(text.get(), fText.get(), fUsed);  // only the paths
        fText = std::move(text);
        fCapacity = size;
    }

    std::unique_ptr<char[]> fText;  // all paths back to back in [0, fUsed), then room
    std::size_t fCapacity = 0;
    std::size_t fUsed = 0;
    std::vector<std::size_t> fEnds;  // end of each path in fText
};

}  // namespace kq::json
