#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// The one place that talks to PCRE2 (8-bit code units, UTF-8 text). Thin: one compiled pattern
// per object, the options the caller names, no defaults beyond PCRE2's own.
namespace kq::regex {

// A pattern that does not compile, or a match or replacement that PCRE2 refuses (a subject
// that is not UTF-8 in UTF mode, a resource limit), with PCRE2's own message.
class RegexError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PatternOptions {
    bool utf = false;         // PCRE2_UTF: the pattern and subjects are UTF-8, "." is a character
    bool anyNewline = false;  // PCRE2_NEWLINE_ANY: every Unicode line break is a line break
};

struct SubstituteOptions {
    bool global = true;      // PCRE2_SUBSTITUTE_GLOBAL: every match, not the first only
    bool notEmpty = false;   // PCRE2_NOTEMPTY: an empty string is no match
    bool unsetEmpty = true;  // PCRE2_SUBSTITUTE_UNSET_EMPTY: an unset group inserts nothing
    // Resource bounds of one call (pcre2_set_heap_limit in KiB, pcre2_set_match_limit); 0 keeps
    // PCRE2's default.
    std::uint32_t heapLimitKiB = 0;
    std::uint32_t matchLimit = 0;
};

// A compiled pattern; immutable after construction, so one object may serve several threads.
class Pattern {
public:
    // Throws RegexError: "<PCRE2 message> at offset N".
    explicit Pattern(std::string_view pattern, PatternOptions options = {});
    ~Pattern();
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The subject with its matches replaced by `replacement` ("$1" is the first group).
    // Throws RegexError.
    std::string substitute(std::string_view subject, std::string_view replacement,
                           SubstituteOptions options = {}) const;

private:
    void* code_ = nullptr;  // pcre2_code_8
};

}  // namespace kq::regex
