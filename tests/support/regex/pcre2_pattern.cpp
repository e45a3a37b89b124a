/*
 * Implements Pattern over the 8-bit PCRE2 library. The constructor compiles the pattern once into
 * code_, the destructor frees it, and substitute runs pcre2_substitute against it. Compile and
 * match contexts live in unique_ptrs with small deleters, so they are freed on every throw path.
 * Each PCRE2 failure becomes a RegexError carrying the library's message.
 */
#include "support/regex/pcre2_pattern.h"

// The code unit width must be defined before pcre2.h is included, to select the 8-bit function
// names.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace kq::regex {
namespace {

// pcre2_get_error_message returns a negative value for a code it has no text for, and then the
// number itself is reported.
std::string ErrorText(int code) {
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    if (n < 0) return "PCRE2 error " + std::to_string(code);
    return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(n));
}

struct CompileContextFree {
    void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};

struct MatchContextFree {
    void operator()(pcre2_match_context* c) const { pcre2_match_context_free(c); }
};

// code_ is declared as void* in the header, and this casts it back for each PCRE2 call.
pcre2_code* Code(void* p) {
    return static_cast<pcre2_code*>(p);
}

}  // namespace

Pattern::Pattern(std::string_view pattern, PatternOptions options) {
    std::unique_ptr<pcre2_compile_context, CompileContextFree> context(
        pcre2_compile_context_create(nullptr));
    if (!context) throw RegexError("no memory for a compile context");
    if (options.anyNewline) pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);
    const std::uint32_t flags = options.utf ? PCRE2_UTF : 0;
    int error = 0;
    PCRE2_SIZE offset = 0;
    // On failure PCRE2 fills `error` and `offset`, the offset being the position in the pattern
    // where compiling stopped.
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), flags,
                          &error, &offset, context.get());
    if (!code_) throw RegexError(ErrorText(error) + " at offset " + std::to_string(offset));
}

Pattern::~Pattern() {
    pcre2_code_free(Code(code_));
}

std::string Pattern::substitute(std::string_view subject, std::string_view replacement,
                                SubstituteOptions options) const {
    // With OVERFLOW_LENGTH, an output buffer that is too small yields PCRE2_ERROR_NOMEMORY with
    // `length` set to the size needed, which lets the loop retry once at exactly that size.
    std::uint32_t flags = PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    if (options.global) flags |= PCRE2_SUBSTITUTE_GLOBAL;
    if (options.notEmpty) flags |= PCRE2_NOTEMPTY;
    if (options.unsetEmpty) flags |= PCRE2_SUBSTITUTE_UNSET_EMPTY;
    std::unique_ptr<pcre2_match_context, MatchContextFree> context;
    // A match context is made only when a limit is asked for; otherwise the null context leaves
    // PCRE2's defaults.
    if (options.heapLimitKiB || options.matchLimit) {
        context.reset(pcre2_match_context_create(nullptr));
        if (!context) throw RegexError("no memory for a match context");
        if (options.heapLimitKiB) pcre2_set_heap_limit(context.get(), options.heapLimitKiB);
        if (options.matchLimit) pcre2_set_match_limit(context.get(), options.matchLimit);
    }
    // The first guess is the subject plus 16 bytes, so a replacement that grows the text only a
    // little fits on the first pass.
    std::string out(subject.size() + 16, '\0');
    // The first attempt uses the guess and the second the length PCRE2 reported. Any other error
    // throws at once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        PCRE2_SIZE length = out.size();
        const int rc = pcre2_substitute(
            Code(code_), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(), 0, flags,
            nullptr, context.get(), reinterpret_cast<PCRE2_SPTR>(replacement.data()),
            replacement.size(), reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
        if (rc >= 0) {
            // On success `length` is the result's length without the terminating zero.
            out.resize(length);
            return out;
        }
        if (rc != PCRE2_ERROR_NOMEMORY) throw RegexError(ErrorText(rc));
        out.assign(length, '\0');  // `length` is now the size the result needs
    }
    throw RegexError("the replacement did not fit the size PCRE2 asked for");
}

}  // namespace kq::regex
