#pragma once

#include <QMetaType>
#include <cstdint>

// A 32-bit ARGB colour, alpha in the top byte (0xFFFF0000 is opaque red). Its own type rather than
// a plain integer so the reflection layer can tell a colour property from a number.
struct TAlphaColor {
    std::uint32_t value = 0;

    constexpr TAlphaColor() = default;
    constexpr explicit TAlphaColor(std::uint32_t argb) : value(argb) {}

    constexpr std::uint8_t alpha() const { return static_cast<std::uint8_t>(value >> 24); }
    constexpr std::uint8_t red() const { return static_cast<std::uint8_t>(value >> 16); }
    constexpr std::uint8_t green() const { return static_cast<std::uint8_t>(value >> 8); }
    constexpr std::uint8_t blue() const { return static_cast<std::uint8_t>(value); }

    friend constexpr bool operator==(TAlphaColor, TAlphaColor) = default;
};

Q_DECLARE_METATYPE(TAlphaColor)
