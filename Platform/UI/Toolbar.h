#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;

namespace Platform {

class Toolbar;

// The identifiers of the standard items every toolbar knows.
inline const QString ToolbarFlexibleSpaceItemIdentifier = QStringLiteral("NSToolbarFlexibleSpaceItem");
inline const QString ToolbarSpaceItemIdentifier = QStringLiteral("NSToolbarSpaceItem");
inline const QString ToolbarSeparatorItemIdentifier = QStringLiteral("NSToolbarSeparatorItem");

// One item of a toolbar: either a button (image and label) that sends its
// action, or a control of its own (view) that sends its own actions.
//
// Action: a selector name ("addTextObject:") sent to the target (held
// weakly) with the item as sender, or along the responder chain when there
// is no target.
class ToolbarItem : public QObject {
    Q_OBJECT
public:
    explicit ToolbarItem(const QString& itemIdentifier, QObject* parent = nullptr);
    ~ToolbarItem() override;

    QString itemIdentifier() const { return identifier_; }
    QString label() const { return label_; }
    void setLabel(const QString& label);
    // The name in the customisation palette; the label when not set.
    QString paletteLabel() const { return paletteLabel_.isEmpty() ? label_ : paletteLabel_; }
    void setPaletteLabel(const QString& label) { paletteLabel_ = label; }
    QString toolTip() const { return toolTip_; }
    void setToolTip(const QString& toolTip);
    QImage image() const { return image_; }
    void setImage(const QImage& image);
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    qint64 tag() const { return tag_; }
    void setTag(qint64 tag) { tag_ = tag; }

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // On (the default): the toolbar enables the item by whether someone
    // answers its action (and that one's validateToolbarItem, see
    // Toolbar::validateVisibleItems). Off: the item keeps what setEnabled says.
    bool autovalidates() const { return autovalidates_; }
    void setAutovalidates(bool on) { autovalidates_ = on; }

    // A control shown instead of the button (a pop-up button, a search
    // field ...). The item takes it; its own target and action work as
    // always. Null: the standard button.
    QWidget* view() const { return view_; }
    void setView(QWidget* view);
    // The control's size in the bar (its size hint when not set).
    QSizeF minSize() const { return minSize_; }
    void setMinSize(const QSizeF& size) { minSize_ = size; }

    // The toolbar showing the item, or null.
    Toolbar* toolbar() const { return toolbar_; }

    // Sends the action as the button does: false when disabled, without an
    // action, or when nobody answers it.
    bool sendAction();

    // The button the item shows in the bar (null for items with a view or
    // while not in a toolbar); for tests and styling.
    QWidget* button() const { return button_; }

    // Any change of what the item shows.
    Q_SIGNAL void changed();

private:
    friend class Toolbar;

    QString identifier_, label_, paletteLabel_, toolTip_, action_;
    QImage image_;
    QPointer<QObject> target_;
    qint64 tag_ = 0;
    bool enabled_ = true;
    bool autovalidates_ = true;
    QPointer<QWidget> view_;
    QSizeF minSize_;
    QPointer<Toolbar> toolbar_;
    QPointer<QWidget> button_;
};

// A window's toolbar (Window::setToolbar), built from its delegate:
//   Q_INVOKABLE QStringList toolbarDefaultItemIdentifiers(Platform::Toolbar* toolbar)
//   Q_INVOKABLE QStringList toolbarAllowedItemIdentifiers(Platform::Toolbar* toolbar)
//   Q_INVOKABLE Platform::ToolbarItem* toolbarItemForItemIdentifier(Platform::Toolbar* toolbar,
//                                                                   QString itemIdentifier,
//                                                                   bool willBeInsertedIntoToolbar)
// The standard identifiers above need no delegate answer. An item the
// delegate answers without a parent belongs to the toolbar; one with a
// parent stays its owner's (so a controller may keep an item to enable it
// later). An identifier the delegate does not answer, or that is not among
// the allowed ones, is left out and logged.
//
// Items are laid out left to right, each its button or control above its
// label; flexible spaces share the free width.
class Toolbar : public QWidget {
    Q_OBJECT
public:
    explicit Toolbar(const QString& identifier, QWidget* parent = nullptr);
    ~Toolbar() override;

    QString identifier() const { return identifier_; }

    // Held weakly. Setting it (re)builds the items from its default identifiers.
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate);

    // The items shown, in order, standard items included.
    QList<ToolbarItem*> items() const;
    QList<ToolbarItem*> visibleItems() const { return items(); }
    ToolbarItem* itemWithIdentifier(const QString& identifier) const;
    QStringList allowedItemIdentifiers() const;

    // Asks the delegate for the item and puts it at index (clamped); false
    // when it is not allowed or the delegate makes none.
    bool insertItemWithItemIdentifier(const QString& identifier, qsizetype index);
    void removeItemAtIndex(qsizetype index);

    // Enables each autovalidating item by whether its action has a receiver
    // (its target, or the responder chain's) and, when that receiver answers
    //   Q_INVOKABLE bool validateToolbarItem(Platform::ToolbarItem* item)
    // by that answer. Runs when the toolbar is installed, after every item
    // action and whenever a caller asks.
    void validateVisibleItems();

    QSize sizeHint() const override;

private:
    ToolbarItem* makeItem(const QString& identifier);
    void rebuild(const QStringList& identifiers);
    void relayout();
    QWidget* widgetForItem(ToolbarItem* item);

    QString identifier_;
    QPointer<QObject> delegate_;
    QList<QPointer<ToolbarItem>> items_;
    QList<QPointer<ToolbarItem>> owned_; // made by the toolbar or adopted
    QHBoxLayout* layout_ = nullptr;
};

} // namespace Platform
