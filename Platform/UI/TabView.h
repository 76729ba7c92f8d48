#pragma once

#include "Platform/UI/View.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace Platform {

class TabView;

// Tab view types (AppKit's values).
enum class TabViewType {
    TopTabsBezelBorder = 0,
    LeftTabsBezelBorder = 1,
    BottomTabsBezelBorder = 2,
    RightTabsBezelBorder = 3,
    NoTabsBezelBorder = 4,
    NoTabsLineBorder = 5,
    NoTabsNoBorder = 6,
};

// How an item's tab is drawn (AppKit's values).
enum class TabState { Selected = 0, Background = 1, Pressed = 2 };

// One tab of a TabView: an identifier, the label drawn on its tab, and the
// view shown in the tab view's content rectangle while the item is selected.
//
// Ownership. An item added to a tab view is a Qt child of it; a removed item
// stays one (it goes with the tab view) until it is added elsewhere or deleted.
// The view of an item of a tab view is owned by the tab view: shown as its
// subview while the item is selected, kept in a hidden child of it otherwise
// (so a nib need not declare item views top-level). A view replaced by
// setView is handed back without a parent, for the caller to keep or delete.
// An item deletes its view with itself unless someone else placed the view.
// "view" and "initialFirstResponder" are Q_PROPERTYs, so nibs can connect them.
class TabViewItem : public QObject {
    Q_OBJECT
    Q_PROPERTY(Platform::View* view READ view WRITE setView)
    Q_PROPERTY(QWidget* initialFirstResponder READ initialFirstResponder WRITE setInitialFirstResponder)
    Q_PROPERTY(QString label READ label WRITE setLabel)
    Q_PROPERTY(QVariant identifier READ identifier WRITE setIdentifier)

public:
    explicit TabViewItem(const QVariant& identifier = QVariant(), QObject* parent = nullptr);
    ~TabViewItem() override;

    QVariant identifier() const { return identifier_; }
    void setIdentifier(const QVariant& identifier) { identifier_ = identifier; }
    QString label() const { return label_; }
    void setLabel(const QString& label);
    // Shown over the tab.
    QString toolTip() const { return toolTip_; }
    void setToolTip(const QString& toolTip) { toolTip_ = toolTip; }
    // Replacing the view of the selected item swaps it in the tab view at once.
    View* view() const { return view_; }
    void setView(View* view);
    // Takes the focus when the item is selected while the focus was in the
    // tab view (in the view of the item selected before, say).
    QWidget* initialFirstResponder() const { return initialFirstResponder_; }
    void setInitialFirstResponder(QWidget* responder) { initialFirstResponder_ = responder; }

    // The tab view the item belongs to, or null.
    TabView* tabView() const { return tabView_; }
    TabState tabState() const;

private:
    friend class TabView;
    QVariant identifier_;
    QString label_;
    QString toolTip_;
    QPointer<View> view_;
    QPointer<QWidget> initialFirstResponder_;
    QPointer<TabView> tabView_;
};

// A view that shows one of several views at a time, chosen by the tabs of
// its items. Flipped (the origin is at the top left).
//
// Selecting an item (by a click on its tab or by a select… call):
//   1. selecting the selected item again does nothing;
//   2. the delegate's `tabViewShouldSelectTabViewItem` may refuse, and then
//      nothing changes;
//   3. `tabViewWillSelectTabViewItem`;
//   4. the old item's view leaves the tab view and the new item's view fills
//      the content rectangle (and follows it when the tab view resizes);
//   5. `tabViewDidSelectTabViewItem`.
// The first item added is selected at once, and when the selected item is
// removed the item that takes its place (else the one before it) is selected;
// neither asks the delegate whether it should (a tab view with items always
// shows one) but both send will and did. After items were added or removed
// the delegate gets `tabViewDidChangeNumberOfTabViewItems`, after the
// selection that came with the change.
//
// Delegate methods are optional Q_INVOKABLEs, found by name and arity:
//   bool tabViewShouldSelectTabViewItem(Platform::TabView*, Platform::TabViewItem*)
//   void tabViewWillSelectTabViewItem(Platform::TabView*, Platform::TabViewItem*)
//   void tabViewDidSelectTabViewItem(Platform::TabView*, Platform::TabViewItem*)
//   void tabViewDidChangeNumberOfTabViewItems(Platform::TabView*)
// (either parameter may be declared QObject* instead). "delegate" is a
// Q_PROPERTY, so nibs can connect it; the delegate is held weakly.
//
// Indexes outside the items, unknown items and unknown identifiers log and
// change nothing; lookups answer -1 (not found) or null.
// Main thread only.
class TabView : public View {
    Q_OBJECT
    Q_PROPERTY(QObject* delegate READ delegate WRITE setDelegate)

public:
    explicit TabView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~TabView() override;

    bool isFlipped() const override { return true; }

    // --- Items
    // Adding an item of another tab view moves it here; adding one that is
    // already here, or null, logs and does nothing. index is clamped to the items.
    void addTabViewItem(TabViewItem* item);
    void insertTabViewItem(TabViewItem* item, qint64 index);
    void removeTabViewItem(TabViewItem* item);
    QList<TabViewItem*> tabViewItems() const { return items_; }
    qint64 numberOfTabViewItems() const { return items_.size(); }
    TabViewItem* tabViewItemAtIndex(qint64 index) const;
    qint64 indexOfTabViewItem(TabViewItem* item) const;
    // Identifiers are compared as values (objects by identity).
    qint64 indexOfTabViewItemWithIdentifier(const QVariant& identifier) const;

    // --- Selection
    void selectTabViewItem(TabViewItem* item);
    void selectTabViewItemAtIndex(qint64 index);
    void selectTabViewItemWithIdentifier(const QVariant& identifier);
    void selectFirstTabViewItem(QObject* sender = nullptr);
    void selectLastTabViewItem(QObject* sender = nullptr);
    // The neighbour of the selected item; nothing at the ends.
    void selectNextTabViewItem(QObject* sender = nullptr);
    void selectPreviousTabViewItem(QObject* sender = nullptr);
    TabViewItem* selectedTabViewItem() const { return selected_; }

    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- Appearance
    // Tabs sit on the side the type names, in a strip of 24 points, centred
    // along it; a bezel or line border (1 point) surrounds the content.
    TabViewType tabViewType() const { return type_; }
    void setTabViewType(TabViewType type);
    // Whether the area inside the border is filled (the window's background grey).
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    // The font of the labels: the system font of 13 points unless set.
    QFont font() const { return font_; }
    void setFont(const QFont& font);

    // --- Geometry (bounds space)
    // Where the selected item's view goes: the bounds less the tab strip and
    // the border.
    QRectF contentRect() const;
    // The rectangle of the item's tab; empty for a tabless type or an item
    // that is not here.
    QRectF rectOfTabViewItem(TabViewItem* item) const;
    // The item whose tab contains point, or null.
    TabViewItem* tabViewItemAtPoint(const QPointF& point) const;

    void drawRect(const QRectF& dirtyRect) override;
    // A click on a tab selects its item.
    void mouseDown(const Event& event) override;
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

protected:
    bool event(QEvent* event) override;

private:
    friend class TabViewItem;
    bool hasTabs() const;
    QList<QRectF> tabRects() const;
    void selectItem(TabViewItem* item, bool askDelegate);
    void placeSelectedView();
    // Puts a view that is not shown (and that no one else placed) in the holder.
    void stowView(View* view);
    void itemViewChanged(TabViewItem* item, View* oldView);
    // Takes the item out (selecting a neighbour when it was selected); false when it is not here.
    bool takeItem(TabViewItem* item);
    void notifyDelegate(const char* method, TabViewItem* item) const;
    bool askDelegateShouldSelect(TabViewItem* item) const;
    void numberOfItemsChanged() const;

    QList<TabViewItem*> items_;
    QWidget* viewHolder_ = nullptr;
    QPointer<TabViewItem> selected_;
    QPointer<QObject> delegate_;
    TabViewType type_ = TabViewType::TopTabsBezelBorder;
    bool drawsBackground_ = true;
    QFont font_;
};

} // namespace Platform
