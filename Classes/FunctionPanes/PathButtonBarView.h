#pragma once

#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/Foundation/ButtonBar.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "Classes/Foundation/ButtonBarButtons.h"
class PathButtonBarView;
class PathButtonBarViewTitleView;

namespace Platform {
class Menu;
class MenuItem;
class Timer;
} // namespace Platform

// One element of the path bar's title: a pane's title drawn for one
// description. The title is taken when the element is made; the title view
// replaces the element when the pane's title changes.
class PathButtonBarViewTitleViewBaseElementView : public Platform::View {
    Q_OBJECT

public:
    PathButtonBarViewTitleViewBaseElementView(const QRectF& frame, const FunctionPaneDescriptionRef& description,
                                              PathButtonBarViewTitleView* titleView);
    ~PathButtonBarViewTitleViewBaseElementView() override;

    void keyWindowChanged();
    void drawRect(const QRectF& dirtyRect) override;
    virtual qint64 requiredWidth() const { return 100; }
    virtual void drawInBounds(const QRectF& bounds) { Q_UNUSED(bounds); }

    const FunctionPaneDescriptionRef& description() const { return description_; }
    QString initialTitleFromDescription() const { return initialTitleFromDescription_; }
    PathButtonBarViewTitleView* pathButtonBarViewTitleView() const { return titleView_.data(); }

protected:
    // Whether the element's window is the main window.
    bool windowIsMain() const;

private:
    QPointer<PathButtonBarViewTitleView> titleView_;
    FunctionPaneDescriptionRef description_;
    QString initialTitleFromDescription_;
};

// The current pane: its icon and title, grey in windows that are not main.
class PathButtonBarViewTitleViewNormalElementView : public PathButtonBarViewTitleViewBaseElementView {
    Q_OBJECT

public:
    using PathButtonBarViewTitleViewBaseElementView::PathButtonBarViewTitleViewBaseElementView;
    qint64 requiredWidth() const override;
    void drawInBounds(const QRectF& bounds) override;
};

// The root pane as a button with a chevron: a click returns to the root, a
// hold of 0.25 s lists the panes between the current one and the root.
class PathButtonBarViewTitleViewTopLevelElementView : public PathButtonBarViewTitleViewBaseElementView {
    Q_OBJECT

public:
    using PathButtonBarViewTitleViewBaseElementView::PathButtonBarViewTitleViewBaseElementView;
    ~PathButtonBarViewTitleViewTopLevelElementView() override;

    static constexpr double LongPressDelay = 0.25;

    qint64 requiredWidth() const override;
    void drawInBounds(const QRectF& bounds) override;

    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void longPressWithEvent(const Platform::Event& mouseDownEvent);
    Q_INVOKABLE void jumpToTopLevelDescription(QObject* sender);
    bool mouseDownCanMoveWindow() const override { return false; }

    bool mouseIsDown() const { return mouseIsDown_; }
    bool hasPendingLongPressTimer() const { return longPressTimer_ != nullptr; }
    // The menu of the last long press (kept until the next one or the element goes).
    Platform::Menu* lastMenu() const { return menu_.get(); }

private:
    FunctionPaneDescriptionsContainer* container() const;
    void stopTimer();

    bool mouseIsDown_ = false;
    std::shared_ptr<Platform::Timer> longPressTimer_;
    std::unique_ptr<Platform::Menu> menu_;
};

// The title of the path bar: the root element (when the path holds at least
// two descriptions) and the current element, centred together on the visual
// centre of the window's content, never starting left of the view.
class PathButtonBarViewTitleView : public Platform::View {
    Q_OBJECT

public:
    PathButtonBarViewTitleView(const QRectF& frame, PathButtonBarView* pathButtonBarView);
    ~PathButtonBarViewTitleView() override;

    // Keeps both (either may be null), then updates.
    void setFunctionPaneDescription(const FunctionPaneDescriptionRef& description,
                                    const FunctionPaneDescriptionRef& topLevelDescription);
    // Replaces elements whose title changed, makes missing ones (fading in)
    // and lays them out. Hides QWidget::update on purpose.
    void update();
    void layoutViews();

    PathButtonBarView* pathButtonBarView() const { return pathButtonBarView_.data(); }
    const FunctionPaneDescriptionRef& functionPaneDescription() const { return functionPaneDescription_; }
    const FunctionPaneDescriptionRef& topLevelFunctionPaneDescription() const { return topLevelFunctionPaneDescription_; }
    PathButtonBarViewTitleViewNormalElementView* elementView() const { return elementView_.data(); }
    PathButtonBarViewTitleViewTopLevelElementView* topLevelElementView() const { return topLevelElementView_.data(); }

    static constexpr qint64 ElementSpacing = 8;

private:
    QPointer<PathButtonBarView> pathButtonBarView_;
    FunctionPaneDescriptionRef functionPaneDescription_;
    FunctionPaneDescriptionRef topLevelFunctionPaneDescription_;
    QPointer<PathButtonBarViewTitleViewNormalElementView> elementView_;
    QPointer<PathButtonBarViewTitleViewTopLevelElementView> topLevelElementView_;
};

// The path bar of pane windows: back and forward buttons over the function's
// history (a hold lists the entries in that direction) and the title view.
// It follows the container's "functionPaneDescriptions" and changes the path
// only through the container's operations.
class PathButtonBarView : public ButtonBar {
    Q_OBJECT

public:
    explicit PathButtonBarView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~PathButtonBarView() override;

    // Most entries a history menu lists.
    static constexpr qint64 MaximumHistoryMenuItems = 50;

    FunctionPaneDescriptionsContainer* functionPaneDescriptionsContainer() const { return container_.get(); }
    // The same container changes nothing; null detaches the bar.
    void setFunctionPaneDescriptionsContainer(FunctionPaneDescriptionsContainer* container);

    // Redraws from the container. Hides QWidget::update on purpose.
    void update();

    Q_INVOKABLE void back(QObject* sender);
    Q_INVOKABLE void forward(QObject* sender);
    Q_INVOKABLE Platform::Menu* longPressButtonRequestsPopUpMenu(ButtonBarLongPressButton* button);
    Q_INVOKABLE void jumpToHistoryArray(QObject* sender);
    Q_INVOKABLE void buttonBar(ButtonBar* bar, const QList<Platform::View*>& customViews, const QRectF& bounds);

    ButtonBarLongPressButton* backButton() const { return backButton_.data(); }
    ButtonBarLongPressButton* forwardButton() const { return forwardButton_.data(); }
    PathButtonBarViewTitleView* pathButtonBarViewTitleView() const { return titleView_.data(); }

    // Whether the pane class of that name supports back and forward path
    // navigation (a class operation of the pane classes). Until one is
    // installed no class does.
    using BackForwardSupportLookup = std::function<bool(const QString& functionPaneName)>;
    static void setBackForwardSupportLookup(BackForwardSupportLookup lookup);
    static bool supportsBackForwardPathNavigation(const QString& functionPaneName);

private:
    void addViews();

    QPointer<ButtonBarLongPressButton> backButton_;
    QPointer<ButtonBarLongPressButton> forwardButton_;
    QPointer<PathButtonBarViewTitleView> titleView_;
    Platform::Ref<FunctionPaneDescriptionsContainer> container_;
    std::unique_ptr<Platform::Menu> historyMenu_;
};

