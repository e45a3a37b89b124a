#pragma once

#include <QObject>
#include <QPoint>
#include <QString>
#include <memory>
#include <vector>

#include "xlib/ui/controls/font.h"

// The application font set: heading fonts h1 to h4, the body font b1, and four icon sizes.
// Families missing on this machine are replaced by installed stand-ins (installedFamily);
// Family keeps the one asked for. UI thread.
class txAppStyle : public QObject {
    Q_OBJECT
    Q_PROPERTY(txFont* h1 READ h1 CONSTANT)
    Q_PROPERTY(txFont* h2 READ h2 CONSTANT)
    Q_PROPERTY(txFont* h3 READ h3 CONSTANT)
    Q_PROPERTY(txFont* h4 READ h4 CONSTANT)
    Q_PROPERTY(txFont* b1 READ b1 CONSTANT)
    Q_PROPERTY(QString Family READ Family)

public:
    static constexpr const char* kDefaultFamily = "Microsoft YaHei UI";

    // Makes the fonts (h1, h2, h3 and b1 in Fonts; h4 apart) and sets the defaults.
    txAppStyle();
    ~txAppStyle() override;

    txFont* h1() const { return h1_; }
    txFont* h2() const { return h2_; }
    txFont* h3() const { return h3_; }
    txFont* h4() const { return h4_.get(); }
    txFont* b1() const { return b1_; }
    // The fonts allFonts changes: h1, h2, h3, b1.
    const std::vector<std::unique_ptr<txFont>>& Fonts() const { return fonts_; }
    // The family last given to allFonts.
    QString Family() const { return family_; }

    // For every font of Fonts: the family when it is not empty (an installed stand-in when it is
    // missing here; the change is logged) and the size when it is not -1.
    void allFonts(const QString& family, float size);
    // "Microsoft YaHei UI" 12 for all, then h1 18, h2 16, h3 14, h4 12 bold in the platform's
    // family, b1 12; icon sizes 128 x 128, 64 x 64, 32 x 23, 16 x 16.
    void SetDefaults();

    QPoint I1, i2, i3, i4;     // icon sizes, x then y
    txFont* header = nullptr;  // a slot for a header font; never made here

private:
    std::vector<std::unique_ptr<txFont>> fonts_;
    txFont* h1_ = nullptr;
    txFont* h2_ = nullptr;
    txFont* h3_ = nullptr;
    txFont* b1_ = nullptr;
    std::unique_ptr<txFont> h4_;
    QString family_;
};

// The process's font set, made on first use and never freed. UI thread.
txAppStyle& AppStyle();
