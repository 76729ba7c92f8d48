#pragma once

#include "Platform/UI/View.h"

#include <QImage>
#include <QPointer>
#include <QString>

class BaseEditSheetListContentSubView;

// A column header of a list section, 16 points high. The sort column's
// header shows a triangle at its right end (pointing down when ascending)
// and keeps its content 18 points narrower. A click asks the list to sort by
// the column. Not flipped.
class BaseEditSheetListHeaderView : public Platform::View {
    Q_OBJECT
public:
    explicit BaseEditSheetListHeaderView(BaseEditSheetListContentSubView* list);
    ~BaseEditSheetListHeaderView() override;

    BaseEditSheetListContentSubView* listContentSubView() const { return list_.data(); }
    qint64 columnIndex() const { return columnIndex_; }
    void setColumnIndex(qint64 column) { columnIndex_ = column; }
    bool isSortColumn() const;
    // Redisplay (after a change of the sort).
    void update();
    // The bounds inset by 4 horizontally and 1 vertically, less 18 at the
    // right in the sort column.
    QRectF rectForContent() const;

    bool isFlipped() const override { return false; }
    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Platform::Event& event) override;

private:
    QPointer<BaseEditSheetListContentSubView> list_;
    qint64 columnIndex_ = 0;
};

// A header showing a centred dark grey text on white.
class EditSheetListTextHeaderView : public BaseEditSheetListHeaderView {
    Q_OBJECT
public:
    using BaseEditSheetListHeaderView::BaseEditSheetListHeaderView;
    QString headerText() const { return headerText_; }
    void setHeaderText(const QString& text);
    void drawRect(const QRectF& dirtyRect) override;

private:
    QString headerText_;
};

// A header showing an image fitted into its content.
class EditSheetListImageHeaderView : public BaseEditSheetListHeaderView {
    Q_OBJECT
public:
    using BaseEditSheetListHeaderView::BaseEditSheetListHeaderView;
    QImage headerImage() const { return headerImage_; }
    void setHeaderImage(const QImage& image);
    void drawRect(const QRectF& dirtyRect) override;

private:
    QImage headerImage_;
};
