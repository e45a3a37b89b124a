#pragma once

// Shared test support for the control kit: synthesized pointer events and rendering to an image.
// The program's main (support/app_test_main.cpp) makes the QApplication.

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <memory>

class KitTest : public ::testing::Test {
protected:
    static void Enter(QWidget& w) {
        const QPointF p(w.width() / 2.0, w.height() / 2.0);
        QEnterEvent e(p, p, w.mapToGlobal(p));
        QApplication::sendEvent(&w, &e);
    }
    static void Leave(QWidget& w) {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&w, &e);
    }
    static void Mouse(QWidget& w, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton,
                      QPointF at = QPointF(-1, -1)) {
        if (at.x() < 0) at = QPointF(w.width() / 2.0, w.height() / 2.0);
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? button : Qt::NoButton;
        QMouseEvent e(type, at, w.mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
    static void Press(QWidget& w, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(w, QEvent::MouseButtonPress, b);
    }
    static void Release(QWidget& w, Qt::MouseButton b = Qt::LeftButton) {
        Mouse(w, QEvent::MouseButtonRelease, b);
    }

    // The widget and its children drawn onto a transparent image of its size.
    static QImage Render(QWidget& w) {
        QImage image(w.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
    static QRgb Pixel(const QImage& image, int x, int y) { return image.pixel(x, y); }
};
