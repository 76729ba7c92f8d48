#pragma once

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <memory>

namespace Platform {
class Button;
class ManagedObjectContext;
class PopUpButton;
} // namespace Platform

class EditSheetView;
class EditSheetViewContentView;

// One section of an edit sheet's page. The page makes sections by registered
// class name (BaseEditSheetContentSubViewClassOf<T>); creation is two-phase:
// the constructor sets fields only, initWithEditSheetView keeps the sheet and
// the page and runs, in this order, buildContentViews, bindContentViews,
// buildButtons and addOptionsButtonIfNecessary (virtual hooks a constructor
// could not reach).
//
// Hooks a section overrides: its width fraction and its height for a width
// (whole points), its subviews (build, layout in rectForContent, bind,
// unbind), the view that takes the focus first, its hover buttons, an
// Options view and a click on its placeholder text. The page calls
// layoutContentViews whenever it changes the section's frame; a section whose
// height may have changed calls requiredHeightDidChange.
//
// Hover buttons stand right-aligned along the top edge, 2 points apart, the
// first added rightmost; they are transparent until the pointer enters the
// section while its window is key, and fade out when it leaves.
//
// The page clears editSheetView and editSheetViewContentView before it sends
// contentSubViewWillBeRemoved; a section must not expect either from then on.
//
// Key-value coding: a section answers its C++ properties "title",
// "countDisplayString" and "placeholderText" by key (see the titled section).
// Flipped. Main thread only.
class BaseEditSheetContentSubView : public Platform::View, public Platform::KeyValueCoding {
    Q_OBJECT
public:
    BaseEditSheetContentSubView();
    ~BaseEditSheetContentSubView() override;

    // Frame 500 × 500, no autoresizing of subviews, then the hooks above.
    virtual void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView);

    // --- Class operations (forwarded by the class object) -------------------
    // The content width a section of this class has inside a section width.
    static float widthForBoundsWidth(qint64 width) { return float(width); }

    // --- Sheet and page ------------------------------------------------------
    EditSheetView* editSheetView() const { return editSheetView_.data(); }
    void setEditSheetView(EditSheetView* sheet) { editSheetView_ = sheet; }
    EditSheetViewContentView* editSheetViewContentView() const { return contentView_.data(); }
    void setEditSheetViewContentView(EditSheetViewContentView* page) { contentView_ = page; }
    // Asks the page to resize and relayout (its height may have changed).
    void requiredHeightDidChange();

    // --- Placeholder text ------------------------------------------------------
    // Grey, centred, word-wrapped text in the system font of 12 points, standing
    // for an empty section; a click in rectForContent while it is set calls
    // placeholderTextHasBeenClicked.
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return placeholderText_; }
    void drawPlaceholder();
    // 0 without text, else the text's height wrapped to width (up to 1000).
    qint64 requiredHeightForPlaceholderForWidth(qint64 width) const;

    // --- Hover buttons ---------------------------------------------------------
    // Adds view (transparent) at the end of the buttons unless present.
    void addButton(Platform::View* button);
    void removeButton(Platform::View* button);
    // Removes (and deletes) every button.
    void flushAllButtons();
    const QList<Platform::View*>& buttons() const { return buttons_; }
    bool buttonsVisible() const { return mouseIsInsideContentView_; }
    void revealButtons();
    void hideButtons();
    void layoutButtons();
    // The union of the buttons' frames; the zero rect without buttons.
    QRectF rectForAllButtons() const;
    // 100 × 20, small, system font of 10 points, round-rect bezel.
    static Platform::Button* standardButton();
    // A standard button with the title, sending action (a selector) to the
    // section, added to the title strip; answered for the section to keep.
    Platform::Button* addStandardButton(const QString& title, const QString& action);
    // A pull-down of the same size and look.
    static Platform::PopUpButton* standardPopUpButton();
    // Adds the Options button when showOptionsButton says so.
    void addOptionsButtonIfNecessary();
    // Shows viewForOptions in a floating widget below the button; nothing
    // without a view.
    Q_INVOKABLE void optionButtonClicked(QObject* sender);

    // --- Hooks -------------------------------------------------------------------
    virtual void buildContentViews() {}
    // Lays the buttons out; subclasses lay out their views and call the base.
    virtual void layoutContentViews();
    virtual void bindContentViews() {}
    virtual void unbindContentViews() {}
    // Unbinds; overriders call the base.
    virtual void contentSubViewWillBeRemoved();
    // The page scrolled or was laid out: what shows of the section may have
    // changed.
    virtual void visibleAreaDidChange() {}
    // The view that takes the focus when this is the first section with one.
    virtual QWidget* firstRespondsView() const { return nullptr; }
    virtual QWidget* lastResponderView() const { return nullptr; }
    // Flushes the buttons; overriders call the base, then addButton.
    virtual void buildButtons();
    // Just before the buttons fade in.
    virtual void updateButtons() {}
    // The share of the page's content width (1.0: a row of its own).
    virtual float percentageOfContentViewWidth(qint64 contentWidth) const;
    virtual qint64 requiredHeightForWidth(qint64 width) const;
    virtual QRectF rectForContent() const { return bounds(); }
    virtual Platform::ManagedObjectContext* managedObjectContext() const { return nullptr; }
    // A new view shown by the Options button (the floating widget takes it); null: nothing.
    virtual Platform::View* viewForOptions() { return nullptr; }
    virtual bool showOptionsButton() const { return false; }
    virtual void placeholderTextHasBeenClicked() {}
    // How far the section reaches above the page when it is the first one.
    virtual qint64 pageTopOverlapIfFirstContentSubView() const { return 0; }

    // --- View ----------------------------------------------------------------------
    bool isFlipped() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;
    void updateTrackingAreas() override;
    // Takes the press when it may end in a placeholder click; else passes it on.
    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;

    // --- Key-value coding ---------------------------------------------------
    // The name the section's class object is registered under (set when the
    // class object makes it), else the C++ class name.
    QString className() const override;
    void setRegisteredClassName(const QString& name) { className_ = name; }
    QVariant valueForKey(const QString& key) const override;

private:
    bool placeholderClickAt(const Platform::Event& event) const;

    QPointer<EditSheetView> editSheetView_;
    QPointer<EditSheetViewContentView> contentView_;
    std::shared_ptr<Platform::TrackingArea> boundsTrackingArea_;
    QList<Platform::View*> buttons_;
    QString placeholderText_;
    bool mouseIsInsideContentView_ = false;
    mutable QString className_;
};

// A section with a 26-point title strip: the title, an optional count badge
// (shown while "EditSheetView_ShowCounts" is on) and a thin rule. Its own
// content lies below the strip, 3 points in from each side, and it is 26
// points taller than its content needs.
//
// countDisplayString is key-value observable: a section whose count changes
// announces the key "countDisplayString" (will/did change, or dependent keys
// on its class object); the badge is redrawn only when the text really
// changes.
class BaseEditSheetTitledContentSubView : public BaseEditSheetContentSubView {
    Q_OBJECT
public:
    BaseEditSheetTitledContentSubView();
    ~BaseEditSheetTitledContentSubView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    // The base's width less 6.
    static float widthForBoundsWidth(qint64 width) { return BaseEditSheetContentSubView::widthForBoundsWidth(width) - 6; }

    virtual QString title() const { return QStringLiteral("No title from superclass"); }
    // The badge's text; empty for none.
    virtual QString countDisplayString() const { return QString(); }
    qint64 titleHeight() const { return titleHeight_; }
    QString lastCountDisplayString() const { return lastCountDisplayString_; }
    void noteCountDisplayStringHasChanged();

    qint64 requiredHeightForWidth(qint64 width) const override;
    QRectF rectForContent() const override;
    void drawRect(const QRectF& dirtyRect) override;
    QVariant valueForKey(const QString& key) const override;

    // Where the strip, the title and the badge go (zero rects when none), as
    // the drawing lays them out.
    struct TitleStripLayout {
        QRectF strip;
        QRectF title;
        QRectF badge;
        QString count;
    };
    TitleStripLayout titleStripLayout() const;

private:
    qint64 titleHeight_ = 26;
    QString lastCountDisplayString_;
};

// The class object of sections: the class operations and creation.
class BaseEditSheetContentSubViewClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual float widthForBoundsWidth(qint64 width) const { return float(width); }
    // A new section, initialised with the sheet and the page; null for a
    // class that cannot make one. The caller owns it.
    virtual BaseEditSheetContentSubView* createWithEditSheetView(EditSheetView* editSheetView,
                                                                 EditSheetViewContentView* contentView) const
    {
        Q_UNUSED(editSheetView);
        Q_UNUSED(contentView);
        return nullptr;
    }
};

// Registers T, a section class with the static class operations above:
//   registry.registerClass<BaseEditSheetContentSubViewClassOf<T>>("T", "BaseEditSheetTitledContentSubView");
template <class T>
class BaseEditSheetContentSubViewClassOf : public BaseEditSheetContentSubViewClass {
public:
    using BaseEditSheetContentSubViewClass::BaseEditSheetContentSubViewClass;
    float widthForBoundsWidth(qint64 width) const override { return T::widthForBoundsWidth(width); }
    BaseEditSheetContentSubView* createWithEditSheetView(EditSheetView* editSheetView,
                                                         EditSheetViewContentView* contentView) const override
    {
        auto* section = new T();
        section->setRegisteredClassName(className());
        section->initWithEditSheetView(editSheetView, contentView);
        return section;
    }
};
