#pragma once

#include <QRectF>
#include <QStyledItemDelegate>
#include <QVariant>

namespace Platform { class View; }

// A text cell for table columns that marks a text which is no date with the
// framework's alert icon in a 16-point strip at its right end; the text then
// keeps clear of the strip. Empty text is no error.
//
// As a cell it draws with drawWithFrame on the current GraphicsContext; in a
// Qt item view it is the column's delegate and paints each row's display text
// the same way.
class DateCheckCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr double iconStripWidth = 16;

    explicit DateCheckCell(QObject* parent = nullptr);

    QVariant objectValue() const { return objectValue_; }
    void setObjectValue(const QVariant& value) { objectValue_ = value; }
    QString stringValue() const { return objectValue_.toString(); }
    void setStringValue(const QString& value) { objectValue_ = value; }

    // Whether the value gets the icon: a non-empty text the parser reads no date from.
    static bool showsAlertIconForValue(const QVariant& value);
    // The frame the text is drawn in: short of the icon strip when it shows.
    static QRectF textFrameForValue(const QVariant& value, const QRectF& cellFrame);

    void drawWithFrame(const QRectF& cellFrame, Platform::View* view) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    void drawText(const QRectF& frame) const;
    QVariant objectValue_;
};
