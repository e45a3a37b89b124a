#pragma once

#include <compare>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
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

    std::size_t size() const { return fEnds.size(); }
    bool empty() const { return fEnds.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : fEnds[i - 1];
        return std::string_view(fText).substr(begin, fEnds[i] - begin);
    }
    std::string_view front() const { return (*this)[0]; }
    std::string_view back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    // Room for `paths` entries of `chars` characters in all without moving anything.
    void reserve(std::size_t paths, std::size_t chars = 0) {
        fEnds.reserve(paths);
        fText.reserve(chars);
    }
    std::size_t capacity() const { return fEnds.capacity(); }
    std::size_t textSize() const { return fText.size(); }
    std::size_t textCapacity() const { return fText.capacity(); }
    void clear() {
        fText.clear();
        fEnds.clear();
    }

    void push_back(std::string_view path) {
        fText.append(path);
        fEnds.push_back(fText.size());
    }
    // Records `owner` + "." + `name` without building the path first.
    void push_back(std::string_view owner, std::string_view name) {
        fText.append(owner).append(1, '.').append(name);
        fEnds.push_back(fText.size());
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
        return a.fEnds == b.fEnds && a.fText == b.fText;
    }

private:
    std::string fText;               // all paths back to back
    std::vector<std::size_t> fEnds;  // end of each path in fText
};

}  // namespace kq::json
