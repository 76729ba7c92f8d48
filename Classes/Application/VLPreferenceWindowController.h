#pragma once

#include "Classes/Application/VLPreferencePane.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class VLPreferencePane;

namespace Platform {
class Timer;
}

// The row of pane buttons across the top of the preferences window: an icon
// above a label per item, the selected item on a soft highlight. It cannot be
// customised or hidden by the user. Drawn flipped (top down).
class VLPreferenceToolbar : public Platform::View {
    Q_OBJECT
public:
    struct Item {
        QString identifier;
        QString label;
        QImage image;
    };

    explicit VLPreferenceToolbar(const QString& identifier, const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    QString identifier() const { return identifier_; }
    bool isFlipped() const override { return true; }

    const QList<Item>& items() const { return items_; }
    void setItems(const QList<Item>& items);
    QStringList itemIdentifiers() const;

    // Empty when no item is selected.
    QString selectedItemIdentifier() const { return selectedItemIdentifier_; }
    void setSelectedItemIdentifier(const QString& identifier);

    // Always shown and never customisable; kept for the callers that ask.
    bool isVisible() const { return true; }
    bool allowsUserCustomization() const { return false; }

    // Called with the item's identifier when the user clicks an item.
    void setItemClickedHandler(std::function<void(const QString& identifier)> handler) { clicked_ = std::move(handler); }
    // As a click on the item would (nothing for an unknown identifier).
    void performClickOnItem(const QString& identifier);

    // The narrowest width that shows every label whole.
    qreal requiredWidth() const;

    // The rectangle of item index in the toolbar's (flipped) bounds.
    QRectF rectOfItemAtIndex(qsizetype index) const;

    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Platform::Event& event) override;

private:
    QList<qreal> itemWidths() const;

    QString identifier_;
    QList<Item> items_;
    QString selectedItemIdentifier_;
    std::function<void(const QString&)> clicked_;
};

// The preferences window: a toolbar of panes and one pane shown below it.
// The window is made on the first open() and kept (closing only hides it);
// it always shows the current pane and resizes itself, animated, to each
// pane shown, keeping its top edge and its horizontal centre.
//
// Window frames here are in the classic screen space: origin at the bottom
// left of the primary screen, y up, the frame including the title bar. The
// title bar and the toolbar together are WindowChromeHeight points high.
//
// The panes are the controller's Qt children. Main thread only.
class VLPreferenceWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr qreal WindowChromeHeight = 78;   // title bar and toolbar
    static constexpr qreal TitleBarHeight = 22;
    static constexpr qreal ToolbarHeight = WindowChromeHeight - TitleBarHeight;
    static constexpr qreal InitialContentWidth = 400;
    static constexpr qreal InitialContentHeight = 300;

    explicit VLPreferenceWindowController(QObject* parent = nullptr);
    ~VLPreferenceWindowController() override;

    // The registered panes' classes, so they can be made by name.
    static void registerPreferencePaneClasses();
    // Registers the application's eleven panes in their fixed order.
    static void registerStandardPanes(VLPreferenceWindowController& controller);

    Platform::Window* window() const { return preferenceWindow_.data(); }
    VLPreferenceToolbar* toolbar() const { return toolbar_.data(); }
    // The view the current pane's view sits in (below the toolbar).
    Platform::View* paneContainerView() const { return paneContainer_.data(); }
    VLPreferencePane* currentPane() const { return currentPane_.data(); }
    QList<VLPreferencePane*> panes() const;

    // The first registered pane with that nib name, or null.
    VLPreferencePane* paneForNibName(const QString& nibName) const;

    // Makes a pane of the class registered as className (a plain
    // VLPreferencePane when there is none), names it, appends it and loads
    // its nib at once.
    VLPreferencePane* addPreferencePaneFromNibFileNamed(const QString& nibName, const QString& paneName,
                                                        const QImage& icon,
                                                        const QString& customPaneClassName = QStringLiteral("VLPreferencePane"));

    void removeCurrentPane();
    // Shows the pane whose nib name is the item's identifier.
    void selectionChanged(const QString& itemIdentifier);
    Q_INVOKABLE void open(QObject* sender = nullptr);
    void windowWillClose();
    // Nothing before the first open(), for an empty identifier or for the
    // item already selected.
    void selectVLPrefPaneWithIdentifier(const QString& identifier);

    std::optional<VLPreferenceToolbar::Item> toolbarItemForItemIdentifier(const QString& identifier) const;
    QStringList toolbarAllowedItemIdentifiers() const;
    QStringList toolbarDefaultItemIdentifiers() const { return toolbarAllowedItemIdentifiers(); }
    QStringList toolbarSelectableItemIdentifiers() const { return toolbarAllowedItemIdentifiers(); }

    // The window's frame (see above); when an animated resize runs, the frame
    // it ends at. Null before the window exists.
    QRectF windowFrame() const;
    void setWindowFrame(const QRectF& frame, bool display, bool animate);
    bool isAnimatingResize() const { return static_cast<bool>(resizeTimer_); }

    // The window for a frame: a closable window without title bar has its
    // frame equal to its content rectangle.
    static QRectF frameRectForContentRect(const QRectF& contentRect) { return contentRect; }

private:
    void createWindow();
    void rebuildToolbarItems();
    void applyFrameToWindow(const QRectF& frame);
    QRectF screenFrame() const;
    void stopResizeAnimation();

    QPointer<Platform::Window> preferenceWindow_;
    QPointer<VLPreferenceToolbar> toolbar_;
    QPointer<Platform::View> paneContainer_;
    QPointer<VLPreferencePane> currentPane_;
    QList<QPointer<VLPreferencePane>> panes_;
    QRectF frame_;
    QRectF animationStart_;
    double animationStartTime_ = 0;
    std::shared_ptr<Platform::Timer> resizeTimer_;
};
