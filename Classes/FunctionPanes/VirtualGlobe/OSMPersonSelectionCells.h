#pragma once

#include "Platform/UI/Cell.h"
#include "Platform/UI/TableModels.h"

#include <QRectF>
#include <QString>
#include <QVariantMap>

// The rows of the globe's person list, drawn in the outline's flipped space.
//
// Person row (the all-persons row and one per person): gender icon, the name
// truncated in the middle, and at the right a badge with the number of
// listed events. 30 points high.
class OSMPersonCell : public Platform::Cell {
public:
    using Platform::Cell::Cell;

    // Where the parts of a row with cell frame go; textWidth the badge text's
    // width as measured (the badge is 16 wider).
    struct Layout {
        QRectF badge;
        QRectF name;
        QRectF icon;
    };
    static Layout layoutForFrame(const QRectF& frame, qreal badgeTextWidth, bool hasIcon);
    static QVariantMap nameAttributes(bool highlighted);
    static QVariantMap badgeAttributes(bool highlighted);
    // The badge's text: the number of listed events (empty without a list).
    static QString countText(const QVariant& objectValue);
    // The name the row shows: the person's full name, or the all-persons text.
    static QString nameText(const QVariant& objectValue);

    void drawWithFrame(const QRectF& cellFrame, QWidget* controlView) override;
    QColor highlightColorWithFrame(const QRectF&, QWidget*) const override { return Qt::white; }
    QRectF expansionFrameWithFrame(const QRectF&, QWidget*) const override { return QRectF(); }
};

// Event row: the event's icon at the left (15 points in, 24 × 24), then its
// date in bold over its description, both wrapped in the width w − 43.
class OSMEventCell : public Platform::Cell {
public:
    using Platform::Cell::Cell;

    // The text indent: 15 before the icon, the 24-point icon, 4 after it.
    static constexpr qreal TextIndent = 15 + 24 + 4;
    static constexpr qreal MinimumHeight = 24;

    // The date's and the description's heights at width − 43, at least 24.
    static double heightOfCellForDate(const QString& date, const QString& eventDescription, double width);
    static QVariantMap dateStringAttributes();
    static QVariantMap eventDescriptionStringAttributes();
    static QRectF iconRectForCellFrame(const QRectF& frame) { return QRectF(frame.x() + 15, frame.y(), 24, 24); }
    // The date's and the description's rectangles in a row with cell frame.
    // Both are measured and drawn at the text width w − 43, the date in the
    // date attributes, so the date never runs past the cell or over the
    // description.
    static QRectF dateRectForCellFrame(const QRectF& frame, const QString& date);
    static QRectF descriptionRectForCellFrame(const QRectF& frame, const QString& date);

    void drawWithFrame(const QRectF& cellFrame, QWidget* controlView) override;
    QColor highlightColorWithFrame(const QRectF&, QWidget*) const override { return QColor(); }
    QRectF expansionFrameWithFrame(const QRectF&, QWidget*) const override { return QRectF(); }
};

// The person list's outline: a separator along the top of each unselected
// person row, white unselected event rows, the application's selection look
// and event rows that are not indented.
class OSMPersonSelectionOutlineView : public Platform::OutlineView {
public:
    static inline const QString PersonColumn = QStringLiteral("Person");

    explicit OSMPersonSelectionOutlineView(QWidget* parent = nullptr);

    // The tool tip of a row's item: a person's first and last name, an
    // event's description; empty otherwise.
    static QString toolTipForItem(const QVariant& item);

    void drawRow(qint64 row, const QRectF& clipRect) override;
    void highlightSelectionInClipRect(const QRectF& clipRect) override;
    QRectF frameOfCellAtColumn(qint64 column, qint64 row) const override;
    void drawCellHighlighted(bool highlighted, const QVariant& person, const QRectF& rect);
    void drawCellBackgroundForPerson(const QVariant& person, const QRectF& rect);
};
