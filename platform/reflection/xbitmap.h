#pragma once

#include <QByteArray>
#include <QObject>
#include <utility>

// An image kept as its saved stream: the bytes of an image file (PNG, JPEG, ...), so that the
// libraries below the UI need no GUI library. The UI turns it into an image with
// QImage::fromData(data()) and back with QImage::save into a QBuffer. Published like an object
// list (the owner creates it with itself and publishes a pointer; kind Class); the JSON road
// writes it as a text of two upper-case hexadecimal digits per byte, "" for an empty image.
class XBitmap : public QObject {
    Q_OBJECT
public:
    explicit XBitmap(QObject* parent = nullptr);
    ~XBitmap() override;

    const QByteArray& data() const { return data_; }
    void setData(QByteArray data) { data_ = std::move(data); }
    bool isEmpty() const { return data_.isEmpty(); }
    void clear() { data_.clear(); }

private:
    QByteArray data_;
};
