#pragma once

#include <QRectF>
#include <QWidget>

#include "xlib/ui/controls/platform_brush.h"

// A self-drawn shape that owns a fill brush and a stroke brush. Changes of either repaint the
// shape unless an update bracket is open.
class TXShape : public QWidget {
    Q_OBJECT
    Q_PROPERTY(TBrush* FMXFill READ FMXFill WRITE SetFMXFill)
    Q_PROPERTY(TStrokeBrush* FMXStroke READ FMXStroke WRITE SetFMXStroke)

public:
    explicit TXShape(QWidget* parent = nullptr);
    ~TXShape() override;

    TBrush* FMXFill() const { return fmxFill_; }
    // Copies the given brush into the owned one; the owned object stays.
    void SetFMXFill(TBrush* brush);
    TStrokeBrush* FMXStroke() const { return fmxStroke_; }
    void SetFMXStroke(TStrokeBrush* brush);

    // The local rectangle, deflated by half the stroke thickness when a stroke is drawn.
    QRectF ShapeRect() const;

    // Brackets several brush changes into one repaint.
    void BeginUpdate();
    void EndUpdate();
    bool IsUpdating() const { return updateDepth_ > 0; }

protected:
    virtual void FillChanged();
    virtual void StrokeChanged();

private:
    TBrush* fmxFill_;
    TStrokeBrush* fmxStroke_;
    int updateDepth_ = 0;
};
