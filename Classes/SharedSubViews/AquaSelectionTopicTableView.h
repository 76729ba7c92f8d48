#pragma once

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/TableDataSource.h"

#include <QList>
#include <QPointer>
#include <QString>

class AquaSelectionTopicTableView;
class Person;

// One row of a topic table. Rows are plain reference-counted objects that
// draw themselves; the table answers no cell values. A row knows its table
// weakly (the table holds its rows).
class AquaSelectionTopicTableView_BaseRow : public Platform::Object {
public:
    explicit AquaSelectionTopicTableView_BaseRow(AquaSelectionTopicTableView* tableView);

    // Draws nothing in the base. rect is the row's rectangle on the current
    // graphics context, which is flipped (y grows downwards).
    virtual void drawInRect(const QRectF& rect);
    // The row's height in points (16 in the base).
    virtual double height() const;

    AquaSelectionTopicTableView* tableView() const { return tableView_.data(); }

private:
    QPointer<AquaSelectionTopicTableView> tableView_;
};

// A heading: the title in small bold type on a light grey gradient between
// two faint lines. 14 points high.
class AquaSelectionTopicTableView_TopicRow : public AquaSelectionTopicTableView_BaseRow {
public:
    AquaSelectionTopicTableView_TopicRow(AquaSelectionTopicTableView* tableView, const QString& title);

    void drawInRect(const QRectF& rect) override;
    double height() const override;
    const QString& title() const { return title_; }

    // The title as drawn: bold system font of 10 points with a white shadow
    // one point below it.
    Platform::AttributedString attributedTitle() const;

private:
    QString title_;
};

// A person: label image (when the person carries a label), gender image,
// name and, when known, the birth icon and date. 19 points high.
class AquaSelectionTopicTableView_PersonRow : public AquaSelectionTopicTableView_BaseRow {
public:
    AquaSelectionTopicTableView_PersonRow(AquaSelectionTopicTableView* tableView, Person* person);

    double height() const override;
    Person* person() const;
    void drawInRect(const QRectF& rect) override;

    // What a person row shows. Attachments (label 14×14, gender 14×14,
    // birth event 16×16) are fresh images, so the shared images keep their
    // size. Null person: an empty string.
    static Platform::AttributedString stringWithGenderForPerson(const Person* person);

private:
    Platform::ObjectRef person_;
};

using AquaSelectionTopicTableViewRow = Platform::Ref<AquaSelectionTopicTableView_BaseRow>;

// A table of heterogeneous rows (headings and persons) that feeds itself: it
// is its own data source and delegate, each row draws itself over the
// application's selection look and has its own height.
//
// The topic-table delegate (not owned; a QObject) may answer, as
// Q_INVOKABLE methods taking the row as a QVariant holding a
// Platform::ObjectRef (AquaSelectionTopicTableView_BaseRow):
//   - `QVariant shouldSelectRow(QVariant row)`: a true value lets the row be
//     selected; without the method no row can be selected;
//   - `void selectedRow(QVariant row)`: after every selection change, with
//     the selected row or an invalid QVariant when none is selected.
// The table needs one column (made by its nib) to take clicks; its cells stay
// empty.
class AquaSelectionTopicTableView : public AquaSelectionContextualTableView, public Platform::TableViewDataSource {
    Q_OBJECT
public:
    // Empty, already its own data source and delegate (awakeFromNib's set-up).
    explicit AquaSelectionTopicTableView(QWidget* parent = nullptr);
    ~AquaSelectionTopicTableView() override;

    void awakeFromNib() override;
    // The table stops asking itself: no rows, no callbacks (before it goes
    // while its rows may already be gone).
    void removeDelegateAndDataSource();

    // Replaces the rows, reloads and leaves no row selected.
    void setItems(const QList<AquaSelectionTopicTableViewRow>& items);
    const QList<AquaSelectionTopicTableViewRow>& items() const { return items_; }
    // Null outside the rows.
    AquaSelectionTopicTableView_BaseRow* itemAtRow(int row) const;

    // The selection look of a selected row, then the row draws itself.
    void drawRow(int row, const QRectF& clip) override;

    QObject* topicTableViewDelegate() const { return topicTableViewDelegate_.data(); }
    Q_INVOKABLE void setTopicTableViewDelegate(QObject* delegate) { topicTableViewDelegate_ = delegate; }

    // --- data source and delegate
    int numberOfRowsInTableView(Platform::TableView* tableView) override;
    // Always none: rows draw themselves.
    QVariant tableViewObjectValue(Platform::TableView* tableView, const Platform::TableColumn& column,
                                  int row) override;
    bool tableViewShouldEditTableColumn(Platform::TableView* tableView, const Platform::TableColumn& column,
                                        int row) override;
    double tableViewHeightOfRow(Platform::TableView* tableView, int row) override;
    bool tableViewShouldSelectRow(Platform::TableView* tableView, int row) override;
    void tableViewSelectionDidChange(Platform::TableView* tableView) override;

private:
    QList<AquaSelectionTopicTableViewRow> items_;
    QPointer<QObject> topicTableViewDelegate_;
    bool feedsItself_ = false;
};
