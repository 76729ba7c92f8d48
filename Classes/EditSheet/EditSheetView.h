#pragma once

#include "Platform/UI/ImageView.h"
#include "Platform/UI/ProgressIndicator.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"

#include <QPointer>
#include <QRectF>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <optional>

namespace Platform {
class KeyValueCoding;
class Timer;
} // namespace Platform

class BaseEditSheetBorderBarView;
class EditSheetView;
class EditSheetViewContentView;
class EditSheetViewContentViewSeparator;

// What an edit sheet asks of the pane that owns it (its delegate). The pane is
// a QObject that derives from this interface as well; the three calls below
// are required.
//
// Optional calls are Q_INVOKABLE methods of the delegate, sent only when its
// meta-object has a method of that name and number of parameters (a missing
// answer means the default listed):
//
//   QObject* objectForSavingPreferences()
//       an object with key-value coding through which list sections keep
//       their settings; absent: the standard user defaults
//   Platform::View* placeholderViewForNoRootObject()
//       a new view shown while there is no root object (the sheet takes it
//       and deletes it when it goes); absent or null: only the background
//   void editSheetViewRequestsSelectionOfObjct(EditSheetView* sheet, QVariant object)
//       show another object in place of the current one
//   void editSheetViewRequestsEditForObject(EditSheetView* sheet, QVariant object)
//       edit a related object (usually in its own pane)
//   void editSheetViewDidDeleteCurrentRootObject(EditSheetView* sheet, QVariant object)
//       a section deleted the object the sheet shows
//   float overridePercentageWithOfContentSubViewClass(QString sectionClassName, qint64 width)
//       0 or more replaces the section's own width fraction for that page
//       content width; a negative answer keeps it
//   QString keyForTextInTextObject()
//       the root object's key the free-text section edits; absent or
//       empty: "text"
//
// The sheet parameter may be declared as QObject* as well. The spellings
// ("Objct", "PercentageWith") are the names sections, bars and panes meet on.
class EditSheetViewDelegate {
public:
    virtual ~EditSheetViewDelegate() = default;
    // The registered class names of the page's sections, in order (one
    // section per name); asked each time a page is built.
    virtual QStringList contentSubViewClassNamesForEditSheetView(EditSheetView* sheet) = 0;
    // A new bar or null, asked at every rebuild and by resetBorderViews; the
    // sheet owns what it gets.
    virtual BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView* sheet) = 0;
    virtual BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView* sheet) = 0;
};

// The scrolling edit sheet every record editor is built on: one root object
// shown as a page of sections (EditSheetViewContentView) in a scroll view,
// an optional border bar above and below it, a placeholder while there is no
// root object, and an animated exchange of one page for the next.
//
// Flipped and opaque; draws the tinted edit background. Rebuilds are deferred
// by 0.01 s on the main run loop (a newer request replaces a pending one);
// every page gets a new scroll view, so it starts at its top. The exchange
// animation runs on a repeating 0.01-s timer whose progress grows by 3 per
// elapsed second (about a third of a second whatever the timer's rate), so
// the virtual clock of the tests drives it. With "EditSheetView_AnimationsEnabled"
// off a page is exchanged at once; the first rebuild never animates.
//
// Ownership: the sheet owns its scroll views, pages, bars, snapshots,
// placeholder and spinner (Qt children while shown; views it took out are
// deleted by it). The delegate is held weakly. Pending rebuilds and the
// animation timer die with the sheet.
//
// A bar taller than a third of the sheet is shown at that height in a scroll
// view of its own. Frames are whole points. Main thread only.
class EditSheetView : public Platform::View {
    Q_OBJECT
public:
    static constexpr double rebuildDelay = 0.01;
    static constexpr double placeholderCheckDelay = 0.1;
    static constexpr double animationTimerInterval = 0.01;
    static constexpr double animationSpeed = 3;   // progress per second
    static constexpr qreal placeholderInset = 32;

    explicit EditSheetView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~EditSheetView() override;

    // --- Delegate ---------------------------------------------------------
    // A QObject deriving from EditSheetViewDelegate (another QObject counts
    // as no delegate for the required calls); held weakly.
    QObject* editSheetViewDelegate() const { return delegate_.data(); }
    void setEditSheetViewDelegate(QObject* delegate);
    // Whether the delegate has the optional public Q_INVOKABLE method name
    // taking parameterCount parameters (Platform::respondsToInformalMethod).
    bool delegateAnswers(const char* name, int parameterCount) const;
    // Calls that optional method with args converted to the declared
    // parameter types (Platform::callInformalMethod: a QObject pointer fits a
    // parameter of its class or above). Answers whether it was called;
    // *result receives the return value (a QObject pointer as QObject*).
    bool callDelegate(const char* name, const QVariantList& args, QVariant* result = nullptr) const;
    // The optional callbacks, for sections, cells and bars (nothing when the
    // delegate does not answer them).
    void requestSelectionOfObjct(const QVariant& object);
    void requestEditForObject(const QVariant& object);
    void didDeleteCurrentRootObject(const QVariant& object);

    QVariant userInfo() const { return userInfo_; }
    void setUserInfo(const QVariant& userInfo) { userInfo_ = userInfo; }

    // --- Pages --------------------------------------------------------------
    // A root object is a model object (Ref<Object>) or a QObject in a QVariant;
    // an invalid or null one selects the placeholder state.
    void rebuildWithRootObject(const QVariant& rootObject);
    // The next page grows out of rect (in the sheet's space), unless
    // animations are off.
    void rebuildWithRootObject(const QVariant& rootObject, const QRectF& animateContentViewFromRect);
    // The shown page's root object; invalid without one.
    QVariant currentRootObject() const;
    // The root object of the page the last rebuild replaced; invalid when none.
    QVariant previousRootObject() const { return previousRootObject_; }
    // Ends editing in the sheet (the window's first responder becomes none).
    void currentRootObjectHasBecomeInvalid();
    // Drops the page (its sections are told first); the sheet can be rebuilt.
    void tearDownCurrentContent();
    // The delegate's objectForSavingPreferences when it has one, else the
    // standard user defaults.
    Platform::KeyValueCoding* objectForPreferences() const;

    // --- Border bars ----------------------------------------------------------
    // Removes the bars (deleted at the end of the event, so a bar may ask
    // for this from its own handler) and asks the delegate for new ones.
    void resetBorderViews();
    // The scroll view glides from its frame to the room the new bars leave.
    void animateForChangedBorderBarViews();
    BaseEditSheetBorderBarView* topBorderView() const;
    BaseEditSheetBorderBarView* bottomBorderView() const;
    // The scroll view that hosts a bar taller than a third of the sheet; null otherwise.
    Platform::ScrollView* topBorderViewScrollView() const;
    Platform::ScrollView* bottomBorderViewScrollView() const;

    // --- Layout -------------------------------------------------------------
    void layoutSubviews();
    // Snapshots in front, then the separators, then everything else.
    void reorderSubviews();

    // --- State (read by the page, the host and tests) ----------------------------
    Platform::ScrollView* currentScrollView() const;
    EditSheetViewContentView* currentContentView() const;
    EditSheetViewContentViewSeparator* topScrollViewSeparatorView() const;
    EditSheetViewContentViewSeparator* bottomScrollViewSeparatorView() const;
    Platform::View* currentPlaceholderView() const;
    Platform::ProgressIndicator* firstRebuildProgressIndicator() const;
    Platform::ImageView* currentScrollViewAnimationPresetImageView() const;
    Platform::ImageView* currentOrderOutScrollViewAnimationPresetImageView() const;
    bool isFirstRebuild() const { return isFirstRebuild_; }
    bool isAnimating() const { return animationTimer_ != nullptr; }
    float scrollViewRectAnimationProgress() const { return progress_; }
    QRectF targetScrollViewRect() const { return targetScrollViewRect_; }
    QRectF startScrollViewRect() const { return startScrollViewRect_; }
    QRectF scrollRectPlaceholderAnimationStartRect() const { return animationStartRect_; }

    // The eased position of a progress p: 0.5 × (1 + sin(πp − π/2)).
    static double easedProgress(double progress);
    // The separators' alpha for a distance v from the page's edge.
    static double separatorAlphaForDistance(double distance);

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;

    // The window's tint changed: redraw.
    void tintColorDidChange();

protected:
    bool event(QEvent* event) override;

private:
    EditSheetViewDelegate* requiredDelegate() const;
    void delayedRebuildWithRootObject(const QVariant& rootObject);
    void checkIfPlaceholderNecessary();
    void delayedCheckIfPlaceholderNecessary();
    void removePlaceholder();
    void animateScrollView(Platform::ScrollView* scrollView, const QRectF& fromRect, const QRectF& finalRect);
    void orderOutScrollView(Platform::ScrollView* scrollView, const QRectF& fromRect, const QRectF& finalRect);
    void scrollViewAnimationTimerFired();
    void orderContentViewScrollViewIn(Platform::ScrollView* incoming, Platform::ScrollView* outgoing);
    void startAnimationTimer();
    void stopAnimationTimer();
    void viewWillMoveToWindow(QWidget* newWindow);
    void scrollViewFrameChanged();
    void stopObservingScrollView();
    void frameDidChange();
    void layoutBar(BaseEditSheetBorderBarView* bar, QPointer<Platform::ScrollView>& barScrollView, qint64 required,
                   qint64 shown, qreal y, qreal width);
    void dropBarScrollView(QPointer<Platform::ScrollView>& barScrollView);
    static void refreshScrollers(Platform::ScrollView* scrollView);
    Platform::ScrollView* makeScrollView(const QRectF& frame) const;

    QPointer<Platform::ScrollView> currentScrollView_;
    QPointer<EditSheetViewContentView> currentContentView_;
    QPointer<EditSheetViewContentViewSeparator> topSeparator_;
    QPointer<EditSheetViewContentViewSeparator> bottomSeparator_;
    QVariant previousRootObject_;
    QPointer<Platform::ImageView> incomingSnapshot_;
    QRectF incomingSnapshotStartRect_;
    QRectF incomingSnapshotTargetRect_;
    QPointer<Platform::ImageView> outgoingSnapshot_;
    QRectF outgoingSnapshotStartRect_;
    QRectF outgoingSnapshotTargetRect_;
    QRectF targetScrollViewRect_;
    QRectF startScrollViewRect_;
    QRectF animationStartRect_;
    float progress_ = 0;
    QPointer<Platform::View> currentPlaceholderView_;
    QPointer<Platform::ProgressIndicator> progressIndicator_;
    bool isFirstRebuild_ = true;
    std::shared_ptr<Platform::Timer> animationTimer_;
    std::optional<double> lastFireDate_;
    QPointer<BaseEditSheetBorderBarView> topBorderView_;
    QPointer<BaseEditSheetBorderBarView> bottomBorderView_;
    QPointer<Platform::ScrollView> topBorderViewScrollView_;
    QPointer<Platform::ScrollView> bottomBorderViewScrollView_;
    QPointer<QObject> delegate_;
    QVariant userInfo_;
    QList<quint64> scrollViewObservations_;   // the clip view's bounds, the page's frame
    QPointer<QWidget> observedWindow_;
};
