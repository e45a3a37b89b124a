/*
 * Keeps a widget's margins as a dynamic property and turns on client alignment by attaching a
 * ClientAligner child. That child watches the widget's own ParentChange and its current parent's
 * Resize events and calls Place, which fits the widget into the parent's rect less the margins.
 * Whether a widget is aligned is known only from the aligner, found by object name among its
 * direct children, so AlignNone just deletes it.
 */
#include "xlib/ui/controls/control_helpers.h"

#include <QEvent>
#include <QPointer>
#include <QVariant>
#include <cmath>

namespace kq::ui {
namespace {

constexpr char kMarginsProperty[] = "xui.Margins";
constexpr char kAlignerName[] = "xui.ClientAligner";

// Does nothing for a widget without a parent; with margins of 4 on every side in a 100 x 50
// parent, the geometry becomes (4, 4) at 92 x 42.
void Place(QWidget& control) {
    if (QWidget* parent = control.parentWidget()) {
        control.setGeometry(parent->rect().marginsRemoved(Margins(control)));
    }
}

// Follows the resizes of the control's current parent.
class ClientAligner : public QObject {
    Q_OBJECT

public:
    // Parented to the control, so it dies with it; the object name is what FindAligner looks for.
    explicit ClientAligner(QWidget& control) : QObject(&control), control_(control) {
        setObjectName(kAlignerName);
        control.installEventFilter(this);
        Watch(control.parentWidget());
    }

    ~ClientAligner() override {
        // The QPointer is null once the parent is gone, so there is no filter left to remove then.
        if (parent_) parent_->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &control_ && event->type() == QEvent::ParentChange) {
            Watch(control_.parentWidget());
            Place(control_);
        } else if (watched == parent_ && event->type() == QEvent::Resize) {
            Place(control_);
        }
        // Never consumes the event, so the control and its parent still receive it.
        return false;
    }

private:
    void Watch(QWidget* parent) {
        if (parent_ == parent) return;
        if (parent_) parent_->removeEventFilter(this);
        parent_ = parent;
        if (parent_) parent_->installEventFilter(this);
    }

    QWidget& control_;
    QPointer<QWidget> parent_;
};

ClientAligner* FindAligner(const QWidget& control) {
    return control.findChild<ClientAligner*>(kAlignerName, Qt::FindDirectChildrenOnly);
}

}  // namespace

void SetPosX(QWidget& control, qreal x) {
    control.move(int(std::lround(x)), control.y());
}

void SetPosY(QWidget& control, qreal y) {
    control.move(control.x(), int(std::lround(y)));
}

QMargins Margins(const QWidget& control) {
    // A widget whose property was never set gives default, all-zero margins.
    return control.property(kMarginsProperty).value<QMargins>();
}

void SetMargins(QWidget& control, const QMargins& margins) {
    control.setProperty(kMarginsProperty, QVariant::fromValue(margins));
    if (IsAlignedClient(control)) Place(control);
}

void AlignClient(QWidget& control) {
    // A second call finds the existing aligner and does not add another.
    if (!FindAligner(control)) new ClientAligner(control);
    Place(control);
}

void AlignNone(QWidget& control) {
    // Deleting null does nothing when the widget is not aligned; destroying the aligner drops its
    // filters.
    delete FindAligner(control);
}

bool IsAlignedClient(const QWidget& control) {
    return FindAligner(control) != nullptr;
}

void Realign(QWidget& control) {
    if (IsAlignedClient(control)) Place(control);
}

}  // namespace kq::ui

namespace kq::ui {

void Mar(QWidget& control, int n) {
    kq::ui::SetMargins(control, QMargins(n, n, n, n));
}

}  // namespace kq::ui

#include "control_helpers.moc"
