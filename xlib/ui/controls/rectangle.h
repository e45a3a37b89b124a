#pragma once

#include "xlib/ui/controls/border.h"
#include "xlib/ui/controls/brush.h"
#include "xlib/ui/controls/rectangle_base.h"
#include "xlib/ui/controls/stroke.h"

class txlabel;

// A rectangle whose fill and stroke follow a normal, a hot (pointer over) and a down look.
// Only Fill and Stroke are drawn: each change of their active look is copied into the shape's
// own brushes. Until the first such change the shape's defaults are drawn.
class txRectangle : public txRectangleBase {
    Q_OBJECT
    Q_PROPERTY(txBrush* Fill READ Fill CONSTANT)
    Q_PROPERTY(txStroke* Stroke READ Stroke CONSTANT)
    Q_PROPERTY(txBorder* xBorder READ xBorder CONSTANT)
    Q_PROPERTY(txBrush* HotFill READ HotFill CONSTANT)
    Q_PROPERTY(txStroke* HotStroke READ HotStroke CONSTANT)
    Q_PROPERTY(txBrush* DownFIll READ DownFIll CONSTANT)
    Q_PROPERTY(txBrush* DownStroke READ DownStroke CONSTANT)
    Q_PROPERTY(bool Hot READ Hot WRITE SetHot)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool StaysDown READ StaysDown WRITE setStaysDown)
    Q_PROPERTY(bool EnableHot READ EnableHot WRITE SetEnableHot)
    Q_PROPERTY(Qt::MouseButton mButton READ mButton)
    Q_PROPERTY(float mx READ mx)
    Q_PROPERTY(float my READ my)
    Q_PROPERTY(int sx READ sx WRITE setSx)
    Q_PROPERTY(int Fy READ Fy WRITE setFy)
    Q_PROPERTY(QObject* images READ images WRITE setimages)
    Q_PROPERTY(int ImageIndex READ ImageIndex WRITE SetImageIndex)

public:
    explicit txRectangle(QWidget* parent = nullptr);

    txBrush* Fill() const { return fill_; }
    txStroke* Stroke() const { return stroke_; }
    txBorder* xBorder() const { return border_; }
    // Carried for owners; no painting reads them.
    txBrush* HotFill() const { return hotFill_; }
    txStroke* HotStroke() const { return hotStroke_; }
    txBrush* DownFIll() const { return downFill_; }
    txBrush* DownStroke() const { return downStroke_; }

    bool Hot() const { return hot_; }
    bool Down() const { return down_; }
    bool StaysDown() const { return staysDown_; }
    void setStaysDown(bool on) { staysDown_ = on; }
    bool EnableHot() const { return enableHot_; }
    void SetEnableHot(bool on) { enableHot_ = on; }

    // Fill and stroke take their hot look (v) or their normal look; then Hot takes v.
    virtual void SetHot(bool v);
    // Down takes v; the fill takes its down look (v), else its hot or normal look. While a
    // StaysDown press holds the down look, hot changes leave the fill alone.
    virtual void SetDown(bool v);

    // The last mouse button and position (local coordinates).
    Qt::MouseButton mButton() const { return mButton_; }
    float mx() const { return mx_; }
    float my() const { return my_; }

    int sx() const { return sx_; }
    void setSx(int v) { sx_ = v; }
    int Fy() const { return fy_; }
    void setFy(int v) { fy_ = v; }
    QObject* images() const { return images_; }
    void setimages(QObject* list) { images_ = list; }
    int ImageIndex() const { return imageIndex_; }
    void SetImageIndex(int i) { imageIndex_ = i; }

    // Sets the parent and shows the rectangle in it.
    void SP(QWidget* parent);
    // Creates PanelTextlbl: client-aligned, black, bold, centred both ways.
    void createLabel();

    // Slots for callers; the kit fills only PanelTextlbl.
    txBrush* LastFill = nullptr;
    kq::ui::ArgbValue SavedFillColor = 0;
    QObject* DataObject = nullptr;
    QString DataString;
    txlabel* PanelTextlbl = nullptr;

signals:
    // Left button pressed and released over the rectangle.
    void clicked();

protected:
    using TXShape::FillChanged;
    using TXShape::StrokeChanged;

    // Copy the active look of Fill or Stroke into the shape's brushes.
    virtual void FillChanged(txBrushState* sender);
    virtual void StrokeChanged(txStrokeState* sender);
    // Copies sides, corners and radius (into both radii).
    virtual void BorderChanged(txBorder* sender);

    virtual void IntMouseEnter();
    virtual void IntMouseLeave();
    // Hooks for subclasses; nothing here.
    virtual void IntMouseMove() {}
    virtual void IntMouseDown() {}
    virtual void IntMouseUp() {}
    virtual void IntResize() {}
    // Runs on every size change.
    virtual void Resize();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StoreMouse(const QMouseEvent& event);

    txBrush* fill_;
    txStroke* stroke_;
    txBorder* border_;
    txBrush* hotFill_;
    txStroke* hotStroke_;
    txBrush* downFill_;
    txBrush* downStroke_;
    bool hot_ = false;
    bool down_ = false;
    bool staysDown_ = false;
    bool enableHot_ = true;
    Qt::MouseButton mButton_ = Qt::NoButton;
    float mx_ = 0;
    float my_ = 0;
    int sx_ = 0;
    int fy_ = 0;
    QObject* images_ = nullptr;
    int imageIndex_ = -1;
};
