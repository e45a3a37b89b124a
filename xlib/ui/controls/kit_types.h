#pragma once

// Value types shared by the control kit: colours, brush kinds, corner and side sets, text
// alignment. They live in a Qt namespace so the published properties can name them.

#include <QFlags>
#include <QObject>

namespace kq::ui {
Q_NAMESPACE

// A 32-bit ARGB number, alpha in the top byte (the same layout as QRgb). The kit's colour
// properties are plain quint32 and read as integers; the reflected colour type is the global
// TAlphaColor (platform/reflection/talphacolor.h).
using ArgbValue = quint32;
// A 24-bit colour with red in the low byte: 0x00BBGGRR.
using TColor = quint32;

enum class TBrushKind { None, Solid, Gradient, Bitmap, Resource };
Q_ENUM_NS(TBrushKind)

enum class TCornerType { Round, Bevel, InnerRound, InnerLine };
Q_ENUM_NS(TCornerType)

enum class TCorner { TopLeft = 0x1, TopRight = 0x2, BottomLeft = 0x4, BottomRight = 0x8 };
Q_DECLARE_FLAGS(TCorners, TCorner)
Q_FLAG_NS(TCorners)

enum class TSide { Top = 0x1, Left = 0x2, Bottom = 0x4, Right = 0x8 };
Q_DECLARE_FLAGS(TSides, TSide)
Q_FLAG_NS(TSides)

enum class TFontStyle { fsBold = 0x1, fsItalic = 0x2, fsUnderline = 0x4, fsStrikeOut = 0x8 };
Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
Q_FLAG_NS(TFontStyles)

enum txTextAlign { xtLeading, xtCenter, xtTrailing, xtJustify };
Q_ENUM_NS(txTextAlign)

enum txFontWeight {
    Thin,
    UltraLight,
    Light,
    SemiLight,
    Regular,
    Medium,
    Semibold,
    Bold,
    UltraBold,
    Black,
    UltraBlack,
    notset
};
Q_ENUM_NS(txFontWeight)

enum txFontSlant { sRegular, sItalic, sOblique, snotset };
Q_ENUM_NS(txFontSlant)

inline constexpr TCorners AllCorners =
    TCorners(TCorner::TopLeft) | TCorner::TopRight | TCorner::BottomLeft | TCorner::BottomRight;
inline constexpr TSides AllSides = TSides(TSide::Top) | TSide::Left | TSide::Bottom | TSide::Right;

}  // namespace kq::ui

Q_DECLARE_OPERATORS_FOR_FLAGS(kq::ui::TCorners)
Q_DECLARE_OPERATORS_FOR_FLAGS(kq::ui::TSides)
Q_DECLARE_OPERATORS_FOR_FLAGS(kq::ui::TFontStyles)
