#pragma once

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "OrvantaCore/Reports/ReportElements.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Ref.h"
#include "Platform/UI/PrintInfo.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QSizeF>

#include <memory>
#include <optional>

class BaseReportGeneratorBaseStyle;
class ReportController;
class ReportView;

// What a report view tells its delegate (both optional).
class ReportViewDelegate {
public:
    virtual ~ReportViewDelegate() = default;
    // Not asked by the view itself: panes answer it for their layouts.
    virtual QString errorStringForReportView(ReportView* view)
    {
        Q_UNUSED(view);
        return QString();
    }
    // Sent by the container after each scroll.
    virtual void reportViewDidScroll(ReportView* view) { Q_UNUSED(view); }
};

// Where a report view puts its pages, in view points (y down). Z is the
// effective zoom, M the margin; page i's top is trunc(M Z) for the first and
// trunc(top + (M + H) Z) for each next, pages are centred with halves
// rounded away from zero. Kept apart from the view so that it can be checked
// on page sizes alone.
namespace ReportViewGeometry {
QList<double> pageTops(const QList<QSizeF>& pageSizes, double margin, double zoom);
// The top after the last page: the height the pages need.
double heightOfPages(const QList<QSizeF>& pageSizes, double margin, double zoom);
QRectF pageRect(const QSizeF& pageSize, double top, double viewWidth, double zoom);
// The widest page plus a margin on each side (zoomed); the height of the pages.
QSizeF requiredSize(const QList<QSizeF>& pageSizes, double margin, double zoom);
// The width a continuous page gets from the available width: the cap (when
// above 0 and exceeded), less a margin on each side.
double continuousPageWidth(double availableWidth, double cap, double margin);
} // namespace ReportViewGeometry

// Shows a report: one ReportController (owned) lays copies of the elements
// out into pages, which are drawn centred one below the other as white
// sheets with a soft shadow, zoomed. The pages come from the print info
// (paper and margins) while one is set and separate pages are on, else they
// form one continuous page as wide as the enclosing scroll view allows.
//
// Relayouts are requested by every change (elements, print info, page mode,
// zoom, the scroll view's frame) and, with delayed updates on, run 0.1 s
// after the last request on the main run loop, only while the view is in a
// window and a scroll view; a width of 100 points or less never lays out.
// Scroll requests made before a relayout are carried out after it.
//
// Clicks on linked parts call the controller's delegate once for every
// attribute dictionary holding ReportControllerObjectIDAttribute, in order.
// Printing: knowsPageRange / rectForPage as the paged printing protocol of
// the document asks them, with the print info's scaling. Main thread only.
class ReportView : public Platform::View, public PagedPrintingProtocol {
    Q_OBJECT
public:
    static constexpr double relayoutDelay = 0.1;
    static constexpr double minimumLayoutWidth = 100;
    static constexpr int defaultPageMargins = 14;

    // No print info: a continuous page always.
    explicit ReportView(QWidget* parent = nullptr);
    explicit ReportView(const std::optional<Platform::PrintInfo>& printInfo, QWidget* parent = nullptr);
    ~ReportView() override;

    // The scroller style the desktop prefers: overlay when its scroll bars
    // take no room. Tests may force one (nullopt: ask the style again).
    static Platform::ScrollerStyle preferredScrollerStyle();
    static void setPreferredScrollerStyleForTesting(std::optional<Platform::ScrollerStyle> style);

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return false; }
    bool canBecomeKeyView() const override { return true; }

    ReportController* reportController() const { return controller_.get(); }
    // Deep copies of elements go to the controller (the caller's stay
    // untouched), with style; then a relayout is requested.
    void setReportElementsToDisplay(const ReportElementList& elements, const Platform::Ref<BaseReportGeneratorBaseStyle>& style);
    const ReportElementList& reportElementsToDisplay() const;
    BaseReportGeneratorBaseStyle* style() const;

    const std::optional<Platform::PrintInfo>& printInfo() const { return printInfo_; }
    void setPrintInfo(const std::optional<Platform::PrintInfo>& printInfo);
    bool showSeperatePagesAccordingToPrintInfo() const { return showSeparatePages_; }
    // Always relayouts.
    void setShowSeperatePagesAccordingToPrintInfo(bool on);
    float zoomFactor() const { return zoomFactor_; }
    // Relayouts only when the value differs.
    void setZoomFactor(float zoom);
    // Neither relayouts nor redraws (the elements come next).
    const Platform::Error& errorToDisplay() const { return errorToDisplay_; }
    void setErrorToDisplay(const Platform::Error& error) { errorToDisplay_ = error; }
    int maximumReportViewPageWidthForContinousPage() const { return maximumContinuousWidth_; }
    // Does not relayout.
    void setMaximumReportViewPageWidthForContinousPage(int width) { maximumContinuousWidth_ = width; }
    bool useDelayedUpdate() const { return useDelayedUpdate_; }
    void setUseDelayedUpdate(bool on) { useDelayedUpdate_ = on; }
    ReportViewDelegate* reportViewDelegate() const { return delegate_; }
    // Not owned: the delegate clears itself before it goes.
    void setReportViewDelegate(ReportViewDelegate* delegate) { delegate_ = delegate; }
    int pageMargins() const { return pageMargins_; }
    bool isFirstUpdate() const { return isFirstUpdate_; }
    bool isPrinting() const { return isPrinting_; }
    // Relayouts run so far (for tests and benchmarks).
    int relayoutCount() const { return relayoutCount_; }

    // --- geometry
    // The zoom with the print scaling while printing.
    double effectiveZoom() const;
    QRectF rectOfPage(int page, double zoom) const;
    QSizeF requiredSize() const;
    // The scroll view's width (truncated), else the view's own.
    double availableWidth() const;

    // --- relayout
    void adjustPageFormatAndRelayout();
    void delayedAdjustPageFormatAndRelayout();
    bool hasPendingRelayout() const { return pendingRelayout_ != 0; }

    // --- scrolling
    void scrollToTop();
    void scrollToTopAfterNextRelayout();
    void scrollRectToVisibleAfterNextRelayout(const QRectF& rect);
    // The pending rectangle; a zero rectangle when none.
    QRectF getRectToScrollToVisibleAfterNextRelayout() const { return scrollRectAfterRelayout_; }
    bool willScrollToTopAfterNextRelayout() const { return scrollToTopAfterRelayout_; }
    void moveUp();
    void moveDown();
    void moveLeft();
    void moveRight();
    void pageUp();
    void pageDown();

    // --- hit testing and mouse
    // The element under a point of the view, with its link dictionaries.
    ReportBaseElement* findElementAtViewLocation(const QPointF& point, QList<QVariantMap>* attributes) const;
    // Subclasses (editors) override these two.
    virtual void didClickOnReportElement(ReportBaseElement* element, const QList<QVariantMap>& attributes);
    virtual void didMouseOverOnReportElement(ReportBaseElement* element, const QList<QVariantMap>& attributes);
    // The pointing hand over a link, the arrow elsewhere.
    Qt::CursorShape currentCursorShape() const { return cursorShape_; }
    // What mouseMoved does, at a point of the view.
    void mouseMovedToViewLocation(const QPointF& point);
    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void mouseMoved(const Platform::Event& event) override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;
    void keyDown(const Platform::Event& event) override;
    void updateTrackingAreas() override;

    // --- drawing
    void drawRect(const QRectF& dirtyRect) override;
    void drawErrorBadge();
    // The box the badge takes (300 wide, centred), or null when none is drawn.
    QRectF errorBadgeRect() const;
    // Pages drawn by the last drawRect (for tests and benchmarks).
    QList<int> lastDrawnPages() const { return lastDrawnPages_; }

    // --- printing
    // Pages 1 ... page count.
    bool knowsPageRange(int* first, int* last) const;
    // A zero rectangle below page 1; else page n - 1 inside its borders.
    QRectF rectForPage(int page) const;
    void beginDocument();
    void endDocument();
    std::optional<Platform::PageOutput> pageOutputForPrintInfo(const Platform::PrintInfo& printInfo,
                                                               Platform::Error* error) override;

    void viewDidMoveToSuperview() override;

private:
    void scrollViewFrameChanged();
    bool isInWindowAndScrollView() const;
    QList<QSizeF> pageSizes() const;
    void performPendingScroll();

    std::unique_ptr<ReportController> controller_;
    std::optional<Platform::PrintInfo> printInfo_;
    Platform::Error errorToDisplay_;
    ReportViewDelegate* delegate_ = nullptr;
    std::shared_ptr<Platform::TrackingArea> boundsTrackingArea_;
    QPointer<Platform::ScrollView> observedScrollView_;
    quint64 frameObservation_ = 0;
    quint64 pendingRelayout_ = 0;
    QRectF scrollRectAfterRelayout_;
    QList<int> lastDrawnPages_;
    float zoomFactor_ = 1.0f;
    int pageMargins_ = defaultPageMargins;
    int maximumContinuousWidth_ = 0;
    int relayoutCount_ = 0;
    Qt::CursorShape cursorShape_ = Qt::ArrowCursor;
    bool showSeparatePages_ = true;
    bool useDelayedUpdate_ = true;
    bool isFirstUpdate_ = true;
    bool scrollToTopAfterRelayout_ = false;
    bool isPrinting_ = false;
};

// The scrolling frame of a report view in report panes: the edit-sheet
// background behind a scroll view (both scrollers, auto-hiding, no
// background of its own) whose document view is the report view; each
// scroll is reported to the report view's delegate.
class ReportViewContainerView : public Platform::View {
    Q_OBJECT
public:
    explicit ReportViewContainerView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~ReportViewContainerView() override;

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;

    Platform::ScrollView* scrollView() const { return scrollView_; }
    ReportView* reportView() const { return reportView_; }
    void scrollViewDidChange();

private:
    Platform::ScrollView* scrollView_ = nullptr;
    ReportView* reportView_ = nullptr;
    quint64 boundsObservation_ = 0;
};
