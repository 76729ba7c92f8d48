#pragma once

#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/View.h"

#include <QRectF>
#include <QVariant>

class BaseEditSheetListContentSubViewRowView;

// The base of every list cell: a plain view (not flipped, not opaque),
// 100 × 24 at creation, living in one row of a list section for the row's
// whole life. The list re-sets its value at every reload; whether a cell the
// user is editing takes that value is the cell's own decision (it should
// not, so that a reload never overwrites a half-typed edit).
//
// A cell reports a user edit with controlValueDidChange(); the row hands
// value() to the list, which stores it. A cell made without a row (tests,
// previews) reports nothing.
class BaseEditSheetListControl : public Platform::View {
    Q_OBJECT
public:
    explicit BaseEditSheetListControl(BaseEditSheetListContentSubViewRowView* rowView);
    ~BaseEditSheetListControl() override;

    // The row that holds the cell; not owned (the row owns the cell).
    BaseEditSheetListContentSubViewRowView* rowView() const { return rowView_; }

    virtual QVariant value() const;                 // default: invalid (none)
    virtual void setValue(const QVariant& value);   // default: ignored
    // The widget joining the list's key-view chain; null (the default) skips
    // the cell.
    virtual QWidget* keyView() const;
    // Told once when the row starts to glide or fade and once when it
    // stops; cells may drop costly drawing meanwhile.
    virtual void prepareForAnimation();             // sets isAnimating
    virtual void unprepareForAnimation();           // clears it
    bool isAnimating() const { return isAnimating_; }
    // The height the cell needs in a column of width points.
    virtual qint64 minimumRequiredHeightForWidth(qint64 width) const;  // default 24
    // The bounds inset by 4 on each side.
    QRectF rectForContent() const;
    bool isOpaque() const override { return false; }

protected:
    // A user edit: tells the row (rowView()->controlDidChangeValue(this));
    // nothing without a row.
    void controlValueDidChange();

private:
    BaseEditSheetListContentSubViewRowView* rowView_ = nullptr;
    bool isAnimating_ = false;
};

// Cells are made by class name: the list's
// controlClassForRowWithRepresentedObject answers a registered name whose
// class object derives from this one.
class BaseEditSheetListControlClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    // A new cell for rowView; the caller (the row) adds it as a subview.
    virtual BaseEditSheetListControl* createWithRowView(BaseEditSheetListContentSubViewRowView* rowView) const = 0;
};

// Registers T, a cell class constructible from its row view:
//   registry.registerClass<BaseEditSheetListControlClassOf<T>>("T", "BaseEditSheetListControl");
template <class T>
class BaseEditSheetListControlClassOf : public BaseEditSheetListControlClass {
public:
    using BaseEditSheetListControlClass::BaseEditSheetListControlClass;
    BaseEditSheetListControl* createWithRowView(BaseEditSheetListContentSubViewRowView* rowView) const override
    {
        return new T(rowView);
    }
};
