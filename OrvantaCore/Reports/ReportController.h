#pragma once

#include "OrvantaCore/Reports/ReportElements.h"
#include "OrvantaCore/Reports/ReportPageFormat.h"

#include "Platform/Base/Error.h"
#include "Platform/Base/Guarded.h"

#include <QByteArray>
#include <QObject>
#include <QRectF>

#include <memory>

class BaseReportGeneratorBaseStyle;
class ReportController;
class ReportPageBackgroundRenderer;
class QPainter;

// What the owner of a controller hears (all optional).
class ReportControllerDelegate {
public:
    virtual ~ReportControllerDelegate() = default;
    virtual void reportControllerDidClickOnElementWithAttribute(ReportController* controller, const QString& attribute,
                                                                const QVariant& value);
    virtual void reportControllerDidChangeElement(ReportController* controller, ReportBaseElement* element);
    // Called for each element drawn, after it, with the element's frame size
    // and the current context translated to the frame's top left (editors
    // outline what can be edited).
    virtual void reportControllerDrawAdditionalBordersForElement(ReportController* controller, ReportBaseElement* element,
                                                                 const QSizeF& size);
};

// The laid-out report: elements, style and page background; layout into
// pages, drawing, hit testing and the archive (docs/reports.md). Main thread.
class ReportController {
public:
    ReportController();
    ~ReportController();
    ReportController(const ReportController&) = delete;
    ReportController& operator=(const ReportController&) = delete;

    // --- content
    BaseReportGeneratorBaseStyle* style() const;
    void setStyle(const Platform::Ref<BaseReportGeneratorBaseStyle>& style);
    const ReportElementList& reportElements() const { return elements_; }
    // The elements become the controller's top-level elements (taken out of
    // any earlier controller). The layout is stale until the next layout.
    void setReportElements(const ReportElementList& elements);
    ReportPageBackgroundRenderer* pageBackgroundRenderer() const;
    void setPageBackgroundRenderer(const Platform::Ref<ReportPageBackgroundRenderer>& renderer);
    int startPageNumber() const { return startPageNumber_; }
    void setStartPageNumber(int number) { startPageNumber_ = number; }

    ReportControllerDelegate* reportControllerDelegate() const { return delegate_.get(); }
    // Not owned; a QObject delegate is dropped when it is destroyed.
    void setReportControllerDelegate(ReportControllerDelegate* delegate);

    // --- layout
    // Lays out at once. Pages past the end of formats take its last format,
    // and formats grows with a copy for each (formats[i] is then page i's).
    // Empty formats lay out nothing.
    void layoutWithPageFormats(QList<ReportPageFormat>& formats);
    int pageCount() const;
    // Page index from 0; the continuous page answers its laid-out height.
    ReportPageFormat pageFormatOfPage(int page) const;
    // Whether the elements changed since the last layout.
    bool needsLayout() const { return needsLayout_; }

    // --- drawing and hit testing, in page space (top left origin, y down)
    // Draws into the current Platform::GraphicsContext.
    void drawPage(int page, const QRectF& dirtyRect);
    // The innermost element at position, or null; attributes (when given)
    // receive the link dictionaries that apply there, innermost first.
    ReportBaseElement* elementAtPosition(const QPointF& position, int page, QList<QVariantMap>* attributes) const;
    // Where an element (or the first piece of it) lies: its page and frame; -1 when not laid out.
    int pageOfElement(const ReportBaseElement* element, QRectF* frame = nullptr) const;

    // --- what a PDF adds to the laid-out pages
    struct OutlineEntry {
        QString title;
        int level = 1; // the element's outline level
        int page = 0;  // where the element begins
    };
    // The elements with an outline level (headings), in document order,
    // titled by their text.
    QList<OutlineEntry> outlineEntries() const;
    struct PageLink {
        int page = 0;
        QRectF rect; // in page space
        int targetPage = 0;
    };
    // Where page references lie, to the page of their anchor: the text of
    // each page reference run (a rectangle per line) and the frame of each
    // element whose link attributes name an anchor (a contents entry).
    // References to unknown anchors are left out.
    QList<PageLink> pageLinks() const;

    // --- the archive: elements, style and page background (never the delegate)
    QByteArray dataFromReportController() const;
    // Null, with an error when one is asked for, for damaged or foreign data.
    static std::unique_ptr<ReportController> reportControllerFromData(const QByteArray& data, Platform::Error* error = nullptr);

    // The pages as text, for tests and diagnostics (docs/reports.md).
    QString layoutDescription() const;

    // --- called by elements
    void elementDidChange(ReportBaseElement* element);
    void removeTopLevelElement(ReportBaseElement* element);

private:
    struct Layout;
    ReportElementList elements_;
    Platform::Ref<BaseReportGeneratorBaseStyle> style_;
    Platform::Ref<ReportPageBackgroundRenderer> renderer_;
    Platform::Guarded<ReportControllerDelegate> delegate_;
    std::unique_ptr<Layout> layout_;
    int startPageNumber_ = 1;
    bool needsLayout_ = true;
};
