/*
 * Implements a tree of report elements: containers, text, tables with rows and cells, images,
 * spacers, rules and page breaks. Parents hold counted references to their children, while
 * children point back through a plain container_ that must be cleared whenever the two part. The
 * add methods first detach an element from its old place, so it sits under one parent at a time.
 * Changes travel up the tree to the controller held by the topmost element. Deep copying makes the
 * node first, then its base properties, then its children, and can link copies back to their
 * originals so that edits reach the source.
 */
#include "OrvantaCore/Reports/ReportElements.h"

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportController.h"

#include <algorithm>

using Platform::AttributedString;
using Platform::MutableAttributedString;
using Platform::Ref;

namespace report_elements_detail {
// The drawing layer's name of a run's foreground colour, as texts pasted
// from other report editors may carry it.
const QString DrawingLayerForegroundColor = QStringLiteral("CTForegroundColor");
} // namespace report_elements_detail

ReportBaseElement::~ReportBaseElement() = default;

// Children outliving their container (held elsewhere) no longer point at it.
ReportContainerElement::~ReportContainerElement()
{
    for (const ReportElementRef& child : children_) setContainer(child.get(), nullptr);
}

// Rows held elsewhere outlive the table. controller() climbs through container_, so a pointer left
// behind would lead it into a destroyed table.
ReportTableElement::~ReportTableElement()
{
    for (const auto& row : rows_) setContainer(row.get(), nullptr);
}

ReportTableRowElement::~ReportTableRowElement()
{
    for (const auto& cell : cells_) setContainer(cell.get(), nullptr);
}

const QList<QVariantMap>& ReportBaseElement::linkAttributes() const
{
    // extras_ may be null, so elements without links hand out this shared empty list. The method
    // can then return a reference in both cases.
    static const QList<QVariantMap> none;
    return extras_ ? extras_->linkAttributes : none;
}

const QString& ReportBaseElement::anchorName() const
{
    static const QString none;
    return extras_ ? extras_->anchorName : none;
}

ReportController* ReportBaseElement::controller() const
{
    // Nested elements don't consult their own controller_; the one at the top of the chain counts.
    // An element in a detached tree therefore gets null.
    const ReportBaseElement* top = this;
    while (top->container_) top = top->container_;
    return top->controller_;
}

// Copies the whole subtree through the virtual hooks copyOwnProperties, childElements and
// adoptCopiedChildren. The new root has neither container nor controller until someone adds it.
ReportElementRef ReportBaseElement::deepCopyElementAndSetOriginalElement(bool setOriginal) const
{
    ReportElementRef copy = copyOwnProperties();
    copyBaseProperties(copy.get());
    // The copy holds a counted reference to its source, so the original lives at least as long as
    // the copy does. The cast is needed because editing later goes through this link.
    if (setOriginal) copy->extras().original = ReportElementRef(const_cast<ReportBaseElement*>(this));
    ReportElementList children;
    for (const ReportElementRef& child : childElements())
        if (child) children.append(child->deepCopyElementAndSetOriginalElement(setOriginal));
    if (!children.isEmpty()) copy->adoptCopiedChildren(children);
    return copy;
}

ReportBaseElement* ReportBaseElement::originalElementForEditing() const
{
    // Copies may be made from copies, so the chain is followed to its end. With C copied from B
    // and B from A, C yields A; an element without an original yields itself.
    const ReportBaseElement* element = this;
    while (element->extras_ && element->extras_->original) element = element->extras_->original.get();
    return const_cast<ReportBaseElement*>(element);
}

// Gives the container in the source tree, which can differ from the container the copy was laid
// into.
ReportBaseElement* ReportBaseElement::originalContainingElement() const
{
    return originalElementForEditing()->containingElement();
}

void ReportBaseElement::elementChanged()
{
    if (ReportController* owner = controller()) owner->elementDidChange(this);
}

bool ReportBaseElement::deleteElementForEditing()
{
    // Removal erases the parent's reference, and the code below still touches this object
    // afterwards.
    const ReportElementRef keep(this); // the container may hold the last reference
    if (ReportBaseElement* container = container_) {
        if (!container->removeChild(this)) return false;
        container_ = nullptr;
        // The notice comes from the old container, because this element is already cut off and
        // could no longer find the controller itself.
        container->elementChanged();
        return true;
    }
    // Without a container, controller_ is set just for a top-level element. An element that
    // belongs nowhere falls through to false and stays unchanged, which is what freshly made
    // elements do when they are added.
    if (ReportController* owner = controller_) {
        owner->removeTopLevelElement(this);
        return true;
    }
    return false;
}

void ReportBaseElement::adoptCopiedChildren(const ReportElementList& children)
{
    Q_UNUSED(children);
}

// Default for elements without children. The false makes deleteElementForEditing stop before it
// clears container_ or reports a change.
bool ReportBaseElement::removeChild(ReportBaseElement* child)
{
    Q_UNUSED(child);
    return false;
}

void ReportBaseElement::copyBaseProperties(ReportBaseElement* to) const
{
    // Asking for extras() on the copy is skipped when there is nothing to carry over. The link to
    // the original is left out here, since deepCopyElementAndSetOriginalElement decides about it.
    if (extras_ && (!extras_->linkAttributes.isEmpty() || !extras_->anchorName.isEmpty())) {
        to->extras().linkAttributes = extras_->linkAttributes;
        to->extras().anchorName = extras_->anchorName;
    }
    to->keepWithNext_ = keepWithNext_;
    to->outlineLevel_ = outlineLevel_;
}

// --- containers

void ReportContainerElement::addChild(const ReportElementRef& child)
{
    insertChild(child, children_.size());
}

void ReportContainerElement::insertChild(const ReportElementRef& child, qsizetype index)
{
    if (!child || child.get() == this) return;
    // An element lives in one container (or at the top of one controller): it moves.
    const ReportElementRef keep(child);
    // A move within the same container shifts later children down by one. Moving A to index 3 in
    // [A, B, C] removes it at 0, lowers the index to 2 and gives [B, C, A].
    if (child->containingElement() == this) {
        const qsizetype at = children_.indexOf(child);
        children_.removeAt(at);
        if (at < index) --index;
    } else {
        child->deleteElementForEditing();
    }
    setContainer(child.get(), this);
    // Out-of-range indexes are clamped: -1 inserts at the front, and a number past the end
    // appends.
    children_.insert(std::clamp<qsizetype>(index, 0, children_.size()), child);
}

void ReportContainerElement::adoptCopiedChildren(const ReportElementList& children)
{
    for (const ReportElementRef& child : children) addChild(child);
}

bool ReportContainerElement::removeChild(ReportBaseElement* child)
{
    const auto it = std::find_if(children_.begin(), children_.end(), [child](const ReportElementRef& c) { return c.get() == child; });
    if (it == children_.end()) return false;
    // The pointer is cleared before the erase, which may drop the last reference to the child.
    setContainer(child, nullptr);
    children_.erase(it);
    return true;
}

// Copies the section's own settings; its children are added afterwards by adoptCopiedChildren.
ReportElementRef ReportSectionElement::copyOwnProperties() const
{
    Ref<ReportSectionElement> copy = create();
    copy->backgroundColor_ = backgroundColor_;
    copy->padding_ = padding_;
    copy->keepTogether_ = keepTogether_;
    copy->pageBreakBefore_ = pageBreakBefore_;
    return copy;
}

// --- text

Ref<ReportTextElement> ReportTextElement::create(const AttributedString& text)
{
    Ref<ReportTextElement> element(new ReportTextElement);
    element->text_ = text;
    return element;
}

// Stores the text with a font and a foreground colour on each run. Defaults are filled in at the
// time of the call, so an element not yet in a report takes the fixed fallback font instead of the
// style's body font.
void ReportTextElement::setTextAndFixAttributes(const AttributedString& text)
{
    using namespace Platform;
    MutableAttributedString fixed(text);
    const QFont bodyFont = [this] {
        if (ReportController* owner = controller())
            if (BaseReportGeneratorBaseStyle* style = owner->style()) return style->fontForRole(ReportTextRole::Body);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(11);
        return font;
    }();
    // The loop reads the runs of the untouched argument and writes to fixed, so changing
    // attributes can't disturb the iteration.
    for (const AttributedString::Run& run : text.runs()) {
        QVariantMap attributes = run.attributes;
        // take() drops the foreign key even when its colour goes unused. A run with both colours
        // keeps its ForegroundColor; a run with just the foreign one has it carried over.
        const QVariant drawingColor = attributes.take(report_elements_detail::DrawingLayerForegroundColor);
        if (drawingColor.isValid() && !attributes.contains(AttributeName::ForegroundColor))
            attributes.insert(AttributeName::ForegroundColor, drawingColor.value<QColor>());
        if (!attributes.contains(AttributeName::Font)) attributes.insert(AttributeName::Font, bodyFont);
        if (!attributes.contains(AttributeName::ForegroundColor)) attributes.insert(AttributeName::ForegroundColor, QColor(Qt::black));
        if (attributes != run.attributes) fixed.setAttributes(attributes, run.start, run.length);
    }
    text_ = fixed;
}

ReportElementRef ReportTextElement::copyOwnProperties() const
{
    // The text is taken over as it is, without the attribute fixing, so the copy matches its
    // source exactly.
    return create(text_);
}

// --- tables

ReportElementList ReportTableElement::childElements() const
{
    ReportElementList children;
    children.reserve(rows_.size());
    for (const auto& row : rows_) children.append(row);
    return children;
}

ReportTableRowElement* ReportTableElement::rowAtIndex(int index) const
{
    return index >= 0 && index < rows_.size() ? rows_.at(index).get() : nullptr;
}

void ReportTableElement::addRow(const Ref<ReportTableRowElement>& row)
{
    if (!row) return;
    const Ref<ReportTableRowElement> keep(row);
    // A row already in this table is taken out first and so moves to the end. If it was a header
    // row, the header count drops with it.
    row->deleteElementForEditing();
    setContainer(row.get(), this);
    rows_.append(row);
}

void ReportTableElement::removeRowAtIndex(int index)
{
    if (index < 0 || index >= rows_.size()) return;
    setContainer(rows_.at(index).get(), nullptr);
    rows_.removeAt(index);
    // Header rows are the first headerRowCount_ rows. With two of them, removing row 1 leaves one,
    // while removing row 2 leaves both.
    if (index < headerRowCount_) --headerRowCount_;
}

bool ReportTableElement::rowContainsCell(int index, const ReportBaseElement* cell) const
{
    const ReportTableRowElement* row = rowAtIndex(index);
    if (!row || !cell) return false;
    // Compares by identity and looks at the row's direct cells, not at elements nested inside
    // them.
    for (const auto& c : row->cells())
        if (c.get() == cell) return true;
    return false;
}

ReportElementRef ReportTableElement::copyOwnProperties() const
{
    Ref<ReportTableElement> copy = create();
    copy->columnWidths_ = columnWidths_;
    // Set while the copy still has no rows. Adopting the fresh row copies later doesn't alter it,
    // as they have no container to be removed from.
    copy->headerRowCount_ = headerRowCount_;
    return copy;
}

void ReportTableElement::adoptCopiedChildren(const ReportElementList& children)
{
    for (const ReportElementRef& child : children)
        if (auto* row = dynamic_cast<ReportTableRowElement*>(child.get())) addRow(Ref<ReportTableRowElement>(row));
}

bool ReportTableElement::removeChild(ReportBaseElement* child)
{
    for (int i = 0; i < rows_.size(); ++i)
        if (rows_.at(i).get() == child) {
            // Goes through removeRowAtIndex so that the header count stays in step.
            removeRowAtIndex(i);
            return true;
        }
    return false;
}

ReportElementList ReportTableRowElement::childElements() const
{
    ReportElementList children;
    children.reserve(cells_.size());
    for (const auto& cell : cells_) children.append(cell);
    return children;
}

void ReportTableRowElement::addCell(const Ref<ReportTableCellElement>& cell)
{
    if (!cell) return;
    const Ref<ReportTableCellElement> keep(cell);
    cell->deleteElementForEditing();
    setContainer(cell.get(), this);
    cells_.append(cell);
}

ReportElementRef ReportTableRowElement::copyOwnProperties() const
{
    return create();
}

void ReportTableRowElement::adoptCopiedChildren(const ReportElementList& children)
{
    for (const ReportElementRef& child : children)
        if (auto* cell = dynamic_cast<ReportTableCellElement*>(child.get())) addCell(Ref<ReportTableCellElement>(cell));
}

bool ReportTableRowElement::removeChild(ReportBaseElement* child)
{
    for (int i = 0; i < cells_.size(); ++i)
        if (cells_.at(i).get() == child) {
            setContainer(child, nullptr);
            cells_.removeAt(i);
            return true;
        }
    return false;
}

namespace ReportElementsFile {

using Look = ReportTableCellElement::Look;

// The looks made last, to share with the next cell that ends up with an
// equal one. A few suffice: a table's cells come row by row.
class RecentLooks {
public:
    std::shared_ptr<const Look> shared(Look&& look)
    {
        // Empty slots are skipped until the ring has filled. A 17th distinct look replaces slot 0,
        // yet cells using the replaced one keep it alive. Equal looks may therefore exist twice,
        // so compare them by value, not by pointer.
        for (const std::shared_ptr<const Look>& recent : looks_)
            if (recent && *recent == look) return recent;
        auto made = std::make_shared<const Look>(std::move(look));
        looks_[next_] = made;
        next_ = (next_ + 1) % looks_.size();
        return made;
    }

private:
    std::array<std::shared_ptr<const Look>, 16> looks_;
    size_t next_ = 0;
};

// Elements are made on the main thread; a report made elsewhere has its own.
thread_local RecentLooks recentLooks;

} // namespace ReportElementsFile

bool ReportTableCellElement::Look::operator==(const Look& other) const
{
    return borderColors == other.borderColors && borderWidths == other.borderWidths && backgroundColor == other.backgroundColor &&
           padding == other.padding;
}

// Starting with a shared default look means look_ is set from the beginning, and the other methods
// dereference it without a check.
ReportTableCellElement::ReportTableCellElement() : look_(ReportElementsFile::recentLooks.shared(Look()))
{
}

// Looks are shared between cells and must not be altered in place. The change is applied to a
// private copy, which is then exchanged for a shared equal one; a change without effect keeps the
// current look.
template <class Change>
void ReportTableCellElement::changeLook(Change&& change)
{
    Look look = *look_;
    change(look);
    if (look == *look_) return;
    look_ = ReportElementsFile::recentLooks.shared(std::move(look));
}

void ReportTableCellElement::setBorderColor(ReportSide side, const QColor& color)
{
    changeLook([&](Look& look) { look.borderColors[size_t(side)] = color; });
}

void ReportTableCellElement::setBackgroundColor(const QColor& color)
{
    changeLook([&](Look& look) { look.backgroundColor = color; });
}

void ReportTableCellElement::setPadding(const QMarginsF& padding)
{
    changeLook([&](Look& look) { look.padding = padding; });
}

QList<double> ReportTableCellElement::borderWidths() const
{
    const std::array<double, 4>& widths = look_->borderWidths;
    return {widths[0], widths[1], widths[2], widths[3]};
}

void ReportTableCellElement::setBorderWidths(const QList<double>& widths)
{
    changeLook([&](Look& look) {
        // Missing widths become 0, negative ones are raised to 0, and entries after the fourth are
        // ignored: {1, -2} gives 1, 0, 0, 0.
        for (size_t i = 0; i < 4; ++i)
            look.borderWidths[i] = i < size_t(widths.size()) ? std::max(0.0, widths.at(qsizetype(i))) : 0.0;
    });
}

ReportElementRef ReportTableCellElement::copyOwnProperties() const
{
    Ref<ReportTableCellElement> copy = create();
    // Sharing the pointer is enough, since a later setter on either cell replaces its own look_
    // and leaves the other's alone.
    copy->look_ = look_;
    copy->columnSpan_ = columnSpan_;
    return copy;
}

// --- the others

Ref<ReportImageElement> ReportImageElement::create(const QImage& image, const QSizeF& size)
{
    Ref<ReportImageElement> element(new ReportImageElement);
    element->image_ = image;
    element->elementSize_ = size;
    return element;
}

ReportElementRef ReportImageElement::copyOwnProperties() const
{
    // QImage shares its pixel data implicitly, so copying the element doesn't duplicate the
    // pixels.
    Ref<ReportImageElement> copy = create(image_, elementSize_);
    copy->title_ = title_;
    copy->alignment_ = alignment_;
    return copy;
}

ReportElementRef ReportPageBreakElement::copyOwnProperties() const
{
    return create();
}

Ref<ReportSpacerElement> ReportSpacerElement::create(double height)
{
    Ref<ReportSpacerElement> element(new ReportSpacerElement);
    // Uses the setter, so a height given at creation is treated like one set later.
    element->setHeight(height);
    return element;
}

ReportElementRef ReportSpacerElement::copyOwnProperties() const
{
    return create(height_);
}

Ref<ReportRuleElement> ReportRuleElement::create(double lineWidth, const QColor& color)
{
    Ref<ReportRuleElement> element(new ReportRuleElement);
    element->lineWidth_ = lineWidth;
    element->color_ = color;
    return element;
}

ReportElementRef ReportRuleElement::copyOwnProperties() const
{
    return create(lineWidth_, color_);
}
