#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Letter case and blanks in ASCII only: bytes from 0x80 up (parts of UTF-8 characters) are
// never changed or folded, and the C locale plays no part, so texts read the same on every
// machine and in every thread.
namespace kq::text {

constexpr char lowerAscii(char c) noexcept {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char upperAscii(char c) noexcept {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
std::string lowerAscii(std::string_view text);
std::string upperAscii(std::string_view text);

// Which case letters take before an ordering compare; it decides where the six characters
// between 'Z' and 'a' ([ \ ] ^ _ `) sort against letters. Lower is the C library's order.
enum class Fold { Lower, Upper };

// <0, 0 or >0 as bytes (unsigned) with the ASCII letters folded; a prefix sorts first.
int compareNoCase(std::string_view a, std::string_view b, Fold fold = Fold::Lower) noexcept;
bool equalsNoCase(std::string_view a, std::string_view b) noexcept;
bool startsWithNoCase(std::string_view text, std::string_view prefix) noexcept;
bool endsWithNoCase(std::string_view text, std::string_view suffix) noexcept;
// The first place of `what` in `text` at or after `from`, letter case ignored; npos if none.
std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from = 0) noexcept;
// `text` with the first `what` (letter case ignored) replaced by `with`; unchanged when `what`
// is empty or absent.
std::string replaceFirstNoCase(std::string_view text, std::string_view what, std::string_view with);

// Space, tab, CR and LF: the usual blanks around a value. Readers that take other characters
// as blanks name them.
inline constexpr std::string_view kBlanks = " \t\r\n";

// `text` without the characters of `blanks` at either end (trimEnd: at its end only).
std::string_view trim(std::string_view text, std::string_view blanks = kBlanks) noexcept;
std::string_view trimEnd(std::string_view text, std::string_view blanks = kBlanks) noexcept;

// A blank of delimited text: a space or any control character but NUL; bytes from 0x80 up
// are not.
constexpr bool isBlankOrControl(char c) noexcept {
    return c > 0 && c <= ' ';
}

// The system's text for an errno value ("No such file or directory"); safe from any thread,
// unlike strerror. An unknown value gives "Unknown error N".
std::string ErrorText(int errnum);

}  // namespace kq::text
