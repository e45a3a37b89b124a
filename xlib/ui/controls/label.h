#pragma once

#include <QStringList>
#include <QWidget>

#include "xlib/ui/controls/font.h"
#include "xlib/ui/controls/kit_types.h"

// A caption label drawn from its own text settings. The text is a list of words shown one after
// the other ("\r\n" inside a word breaks the line). Changes of `font` (family, size, style) are
// copied into the text settings; italic gives a wavy decoration, not a slant.
class txlabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(txFont* font READ xFont CONSTANT)
    Q_PROPERTY(bool Bold READ GetBold WRITE SetBold)
    Q_PROPERTY(bool Italic READ Italic WRITE SetItalic)
    Q_PROPERTY(bool underline READ underline WRITE SetUnderline)
    Q_PROPERTY(quint32 FontColor READ FontColor WRITE SetFontColor)
    Q_PROPERTY(QString xText READ getxText WRITE SetxText)
    Q_PROPERTY(kq::ui::txTextAlign hAlign READ gethAlign WRITE sethAlign)
    Q_PROPERTY(kq::ui::txTextAlign vAlign READ getvAlign WRITE setvAlign)
    Q_PROPERTY(float pcHeight READ pcHeight WRITE setpcHeight)

public:
    explicit txlabel(QWidget* parent = nullptr);

    txFont* xFont() const { return font_; }

    // True adds bold to `font` too; false leaves `font` alone. Both set the drawn weight.
    void SetBold(bool b);
    bool GetBold() const { return weight_ == kq::ui::Bold; }
    // Stored only.
    bool Italic() const { return italic_; }
    void SetItalic(bool b) { italic_ = b; }
    bool underline() const { return underline_; }
    void SetUnderline(bool b) { underline_ = b; }

    kq::ui::ArgbValue FontColor() const { return fontColor_; }
    // Stores the colour and draws the text in it.
    void SetFontColor(kq::ui::ArgbValue c);

    // Sets the text (one word) and switches auto size on.
    void SetxText(const QString& s);
    QString getxText() const { return words_.join(QString()); }
    void clear() { SetxText(QString()); }
    // Appends a line break and s.
    void AddNL(const QString& s);
    // Appends a word; the weight is carried by the caller's wish only and not applied.
    void AddWord(const QString& s, kq::ui::txFontWeight weight = kq::ui::notset);
    void AddWordNL(const QString& s, kq::ui::txFontWeight weight = kq::ui::notset);
    // Sets the text of word i (0-based); an index out of range changes nothing.
    void SetWord(int i, const QString& s);

    kq::ui::txTextAlign gethAlign() const { return hAlign_; }
    void sethAlign(kq::ui::txTextAlign a);
    kq::ui::txTextAlign getvAlign() const { return vAlign_; }
    // xtJustify has no vertical meaning and changes nothing.
    void setvAlign(kq::ui::txTextAlign a);

    float pcHeight() const { return pcHeight_; }
    void setpcHeight(float h) { pcHeight_ = h; }

    // When on, the label takes the size of its text after every text or font change.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // Carried, never applied.
    kq::ui::txFontWeight Weight = kq::ui::notset;
    kq::ui::txFontSlant Slant = kq::ui::snotset;

    QSize sizeHint() const override;
    // The font the text is drawn in (family, pixel size and weight of the text settings).
    QFont DrawFont() const;

signals:
    // Left button pressed and released over the label.
    void clicked();

protected:
    // Copies `font` into the text settings.
    virtual void FontChanged();

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList Lines() const;
    QSize TextSize() const;
    void TextChanged();

    txFont* font_;
    QStringList words_;
    // The drawn text settings.
    QString family_;
    float size_;
    kq::ui::txFontWeight weight_ = kq::ui::Regular;
    bool wavy_ = false;
    bool underlined_ = false;
    kq::ui::ArgbValue textColor_ = 0xFF000000u;

    bool italic_ = false;
    bool underline_ = false;
    kq::ui::ArgbValue fontColor_ = 0xFF000000u;
    kq::ui::txTextAlign hAlign_ = kq::ui::xtLeading;
    kq::ui::txTextAlign vAlign_ = kq::ui::xtCenter;
    float pcHeight_ = 0;
    bool autoSize_ = false;
};
