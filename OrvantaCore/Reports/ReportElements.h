#pragma once

#include "Platform/Base/Object.h"
#include "Platform/UI/AttributedString.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

#include <algorithm>
#include <array>
#include <memory>

class ReportController;

// The attribute of a link to a model object: its value is the object's ID
// string, resolved with the context's objectForID. Used as a text run
// attribute and as a key of an element's link attributes.
inline const QString ReportControllerObjectIDAttribute = QStringLiteral("REPORTCONTROLLER_OBJECT_ID_ATTRIBUTE");
// A text run showing the page number on which the element with this anchor
// name begins (the run's own text is replaced after layout).
inline const QString ReportControllerPageReferenceAttribute = QStringLiteral("REPORTCONTROLLER_PAGE_REFERENCE_ATTRIBUTE");

// The kinds of report elements, for kind tests and the archive.
enum class ReportElementKind { Section, Text, Table, TableRow, TableCell, Image, PageBreak, Spacer, Rule };

class ReportBaseElement;
using ReportElementRef = Platform::Ref<ReportBaseElement>;
using ReportElementList = QList<ReportElementRef>;

// One element of a report's element tree (see docs/reports.md). Containers
// own their children; an element knows its container (not owned) and a
// top-level element its controller (not owned). Main thread only.
class ReportBaseElement : public Platform::Object {
public:
    ~ReportBaseElement() override;

    virtual ReportElementKind kind() const = 0;

    // --- the tree
    // The container the element is in; null at the top.
    ReportBaseElement* containingElement() const { return container_; }
    // The controller of the tree the element is in (through its top-level
    // element); null for an element in no controller.
    ReportController* controller() const;
    // Children of a container, in order; empty for the other kinds.
    virtual ReportElementList childElements() const { return {}; }

    // --- copies and editing
    // A copy of the element and everything in it; with setOriginal the copy
    // (and each copied child) remembers the element it was made from.
    ReportElementRef deepCopyElementAndSetOriginalElement(bool setOriginal) const;
    // The element of the tree a copy stands for: the end of the chain of
    // originals; an element that is no copy answers itself.
    ReportBaseElement* originalElementForEditing() const;
    // The container of originalElementForEditing(); null at the top.
    ReportBaseElement* originalContainingElement() const;
    // After an editor changed the element: the controller hears of it (its
    // delegate's reportControllerDidChangeElement) and lays out anew on the
    // next request.
    void elementChanged();
    // Takes the element out of its container, or out of its controller's
    // top-level list; the container (or the controller) hears of the change.
    // False when it is in neither.
    bool deleteElementForEditing();

    // --- what every element may carry
    // Link dictionaries such as {ReportControllerObjectIDAttribute: id}.
    const QList<QVariantMap>& linkAttributes() const;
    void setLinkAttributes(const QList<QVariantMap>& attributes) { extras().linkAttributes = attributes; }
    void addLinkAttributes(const QVariantMap& attributes) { extras().linkAttributes.append(attributes); }
    // A name page references point at; empty for none.
    const QString& anchorName() const;
    void setAnchorName(const QString& name) { extras().anchorName = name; }
    // Keeps the element on the page of the element that follows it (headings).
    bool keepWithNext() const { return keepWithNext_; }
    void setKeepWithNext(bool keep) { keepWithNext_ = keep; }
    // A heading's level in the PDF's outline (1 for the highest); 0 for an
    // element that is no entry. The entry's title is the element's text.
    int outlineLevel() const { return outlineLevel_; }
    void setOutlineLevel(int level) { outlineLevel_ = std::max(0, level); }

protected:
    ReportBaseElement() = default;
    // A copy of this element's own properties (not its children, not its
    // container) as a new element of the same class.
    virtual ReportElementRef copyOwnProperties() const = 0;
    // Containers: add the copies of the children.
    virtual void adoptCopiedChildren(const ReportElementList& children);
    // Containers: remove child; false when it is not a child.
    virtual bool removeChild(ReportBaseElement* child);
    void copyBaseProperties(ReportBaseElement* to) const;
    static void setContainer(ReportBaseElement* child, ReportBaseElement* container) { child->container_ = container; }

private:
    friend class ReportController;
    // What few elements carry, kept apart: a list of a whole tree makes
    // millions of elements, and most are a cell or its line of text.
    struct Extras {
        ReportElementRef original;
        QList<QVariantMap> linkAttributes;
        QString anchorName;
    };
    Extras& extras()
    {
        if (!extras_) extras_ = std::make_unique<Extras>();
        return *extras_;
    }

    ReportBaseElement* container_ = nullptr;
    ReportController* controller_ = nullptr; // top-level elements only
    std::unique_ptr<Extras> extras_;
    bool keepWithNext_ = false;
    int outlineLevel_ = 0;
};

// A container whose children go one below the other.
class ReportContainerElement : public ReportBaseElement {
public:
    ~ReportContainerElement() override;
    ReportElementList childElements() const override { return children_; }
    void addChild(const ReportElementRef& child);
    void insertChild(const ReportElementRef& child, qsizetype index);

protected:
    void adoptCopiedChildren(const ReportElementList& children) override;
    bool removeChild(ReportBaseElement* child) override;

private:
    ReportElementList children_;
};

class ReportSectionElement : public ReportContainerElement {
public:
    static Platform::Ref<ReportSectionElement> create() { return Platform::Ref<ReportSectionElement>(new ReportSectionElement); }
    ReportElementKind kind() const override { return ReportElementKind::Section; }

    // Invalid: no background.
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color) { backgroundColor_ = color; }
    QMarginsF padding() const { return padding_; }
    void setPadding(const QMarginsF& padding) { padding_ = padding; }
    // Moves whole to the next page when it does not fit where it starts but
    // fits on a page of its own.
    bool keepTogether() const { return keepTogether_; }
    void setKeepTogether(bool keep) { keepTogether_ = keep; }
    bool pageBreakBefore() const { return pageBreakBefore_; }
    void setPageBreakBefore(bool pageBreak) { pageBreakBefore_ = pageBreak; }

protected:
    ReportSectionElement() = default;
    ReportElementRef copyOwnProperties() const override;

private:
    QColor backgroundColor_;
    QMarginsF padding_;
    bool keepTogether_ = false;
    bool pageBreakBefore_ = false;
};

class ReportTextElement : public ReportBaseElement {
public:
    static Platform::Ref<ReportTextElement> create(const Platform::AttributedString& text = {});
    ReportElementKind kind() const override { return ReportElementKind::Text; }

    const Platform::AttributedString& text() const { return text_; }
    void setText(const Platform::AttributedString& text) { text_ = text; }
    // Sets the text as an editor gives it: runs without a font take the
    // body font of the element's style (or the default font), runs without
    // a colour black, and foreground colours stored under the drawing
    // layer's attribute name ("CTForegroundColor") move to the text's own.
    void setTextAndFixAttributes(const Platform::AttributedString& text);

protected:
    ReportTextElement() = default;
    ReportElementRef copyOwnProperties() const override;

private:
    Platform::AttributedString text_;
};

class ReportTableCellElement;
class ReportTableRowElement;

class ReportTableElement : public ReportBaseElement {
public:
    static Platform::Ref<ReportTableElement> create() { return Platform::Ref<ReportTableElement>(new ReportTableElement); }
    ~ReportTableElement() override;
    ReportElementKind kind() const override { return ReportElementKind::Table; }
    ReportElementList childElements() const override;

    // Width of each column: a value up to 1 is a fraction of the table's
    // width, above 1 points; columns without a width share what is left.
    QList<double> columnWidths() const { return columnWidths_; }
    void setColumnWidths(const QList<double>& widths) { columnWidths_ = widths; }
    // The first rows, repeated at the top of each page the table continues on.
    int headerRowCount() const { return headerRowCount_; }
    void setHeaderRowCount(int count) { headerRowCount_ = count; }

    int rowsCount() const { return int(rows_.size()); }
    ReportTableRowElement* rowAtIndex(int index) const;
    void addRow(const Platform::Ref<ReportTableRowElement>& row);
    void removeRowAtIndex(int index);
    bool rowContainsCell(int index, const ReportBaseElement* cell) const;

protected:
    ReportTableElement() = default;
    ReportElementRef copyOwnProperties() const override;
    void adoptCopiedChildren(const ReportElementList& children) override;
    bool removeChild(ReportBaseElement* child) override;

private:
    QList<double> columnWidths_;
    int headerRowCount_ = 0;
    QList<Platform::Ref<ReportTableRowElement>> rows_;
};

class ReportTableRowElement : public ReportBaseElement {
public:
    static Platform::Ref<ReportTableRowElement> create() { return Platform::Ref<ReportTableRowElement>(new ReportTableRowElement); }
    ~ReportTableRowElement() override;
    ReportElementKind kind() const override { return ReportElementKind::TableRow; }
    ReportElementList childElements() const override;

    QList<Platform::Ref<ReportTableCellElement>> cells() const { return cells_; }
    void addCell(const Platform::Ref<ReportTableCellElement>& cell);

protected:
    ReportTableRowElement() = default;
    ReportElementRef copyOwnProperties() const override;
    void adoptCopiedChildren(const ReportElementList& children) override;
    bool removeChild(ReportBaseElement* child) override;

private:
    QList<Platform::Ref<ReportTableCellElement>> cells_;
};

// Sides in the order the borders are given: top, right, bottom, left.
enum class ReportSide { Top = 0, Right = 1, Bottom = 2, Left = 3 };

class ReportTableCellElement : public ReportContainerElement {
public:
    static Platform::Ref<ReportTableCellElement> create() { return Platform::Ref<ReportTableCellElement>(new ReportTableCellElement); }
    ReportElementKind kind() const override { return ReportElementKind::TableCell; }

    // A cell's borders, background and padding. Cells share equal looks: a
    // table of a whole tree has hundreds of thousands of cells, nearly all
    // of a few looks.
    struct Look {
        std::array<QColor, 4> borderColors;
        std::array<double, 4> borderWidths{0, 0, 0, 0};
        QColor backgroundColor;
        QMarginsF padding{4, 3, 4, 3};
        bool operator==(const Look& other) const;
    };

    // Invalid colours read as white where a colour must be shown (editors).
    QColor borderColor(ReportSide side) const { return look().borderColors[size_t(side)]; }
    void setBorderColor(ReportSide side, const QColor& color);
    void setTopBorderColor(const QColor& color) { setBorderColor(ReportSide::Top, color); }
    void setRightBorderColor(const QColor& color) { setBorderColor(ReportSide::Right, color); }
    void setBottomBorderColor(const QColor& color) { setBorderColor(ReportSide::Bottom, color); }
    void setLeftBorderColor(const QColor& color) { setBorderColor(ReportSide::Left, color); }
    // Four widths in points: top, right, bottom, left (negative reads as 0).
    QList<double> borderWidths() const;
    void setBorderWidths(const QList<double>& widths);
    QColor backgroundColor() const { return look().backgroundColor; }
    void setBackgroundColor(const QColor& color);
    QMarginsF padding() const { return look().padding; }
    void setPadding(const QMarginsF& padding);
    int columnSpan() const { return columnSpan_; }
    void setColumnSpan(int span) { columnSpan_ = span < 1 ? 1 : span; }

    const Look& look() const { return *look_; }

protected:
    ReportTableCellElement();
    ReportElementRef copyOwnProperties() const override;

private:
    template <class Change>
    void changeLook(Change&& change);

    std::shared_ptr<const Look> look_;
    int columnSpan_ = 1;
};

class ReportImageElement : public ReportBaseElement {
public:
    static Platform::Ref<ReportImageElement> create(const QImage& image = {}, const QSizeF& size = {});
    ReportElementKind kind() const override { return ReportElementKind::Image; }

    const QImage& image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }
    // The size it is drawn at, in points (empty: the image's own size at 72 dpi).
    QSizeF elementSize() const { return elementSize_; }
    void setElementSize(const QSizeF& size) { elementSize_ = size; }
    // The caption under the picture; empty for none.
    const Platform::AttributedString& title() const { return title_; }
    void setTitle(const Platform::AttributedString& title) { title_ = title; }
    Platform::TextAlignment alignment() const { return alignment_; }
    void setAlignment(Platform::TextAlignment alignment) { alignment_ = alignment; }

protected:
    ReportImageElement() = default;
    ReportElementRef copyOwnProperties() const override;

private:
    QImage image_;
    QSizeF elementSize_;
    Platform::AttributedString title_;
    Platform::TextAlignment alignment_ = Platform::TextAlignment::Center;
};

class ReportPageBreakElement : public ReportBaseElement {
public:
    static Platform::Ref<ReportPageBreakElement> create() { return Platform::Ref<ReportPageBreakElement>(new ReportPageBreakElement); }
    ReportElementKind kind() const override { return ReportElementKind::PageBreak; }

protected:
    ReportPageBreakElement() = default;
    ReportElementRef copyOwnProperties() const override;
};

class ReportSpacerElement : public ReportBaseElement {
public:
    static Platform::Ref<ReportSpacerElement> create(double height);
    ReportElementKind kind() const override { return ReportElementKind::Spacer; }
    double height() const { return height_; }
    void setHeight(double height) { height_ = height < 0 ? 0 : height; }

protected:
    ReportSpacerElement() = default;
    ReportElementRef copyOwnProperties() const override;

private:
    double height_ = 0;
};

class ReportRuleElement : public ReportBaseElement {
public:
    static Platform::Ref<ReportRuleElement> create(double lineWidth = 0.5, const QColor& color = QColor(160, 160, 160));
    ReportElementKind kind() const override { return ReportElementKind::Rule; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    QColor color() const { return color_; }
    void setColor(const QColor& color) { color_ = color; }

protected:
    ReportRuleElement() = default;
    ReportElementRef copyOwnProperties() const override;

private:
    double lineWidth_ = 0.5;
    QColor color_;
};

// Kind tests in the way the callers ask them ("is it a text element?").
template <class T>
T* reportElementCast(ReportBaseElement* element) { return dynamic_cast<T*>(element); }
