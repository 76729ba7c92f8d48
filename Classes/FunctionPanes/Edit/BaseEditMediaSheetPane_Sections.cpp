/*
 * Fills the title and information sections of a medium's edit sheet, both of which take the medium
 * from the page's root object during init and keep it from then on. The information section lays
 * out labels and text fields as a two-column matrix and binds the fields to keys of the medium. A
 * typed title goes through the binding into the medium, whose change then reaches the title
 * section's observer and makes it redraw. Without a medium both sections still build, but nothing
 * is observed or bound.
 */
#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane_Sections.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"
#include "Platform/UI/Bindings.h"

#include <algorithm>

namespace BaseEditMediaSheetPane_SectionsDetail {

BaseMediaRef mediaOfPage(const EditSheetViewContentView* page)
{
    return page ? BaseMediaRef(Platform::objectFromVariant<BaseMedia>(page->rootObject())) : BaseMediaRef();
}

} // namespace BaseEditMediaSheetPane_SectionsDetail

// ---------------------------------------------------------------- title

BaseEditMediaSheetPane_TitleContentView::BaseEditMediaSheetPane_TitleContentView() = default;

BaseEditMediaSheetPane_TitleContentView::~BaseEditMediaSheetPane_TitleContentView()
{
    // The observer's callback captures this, and the medium can outlive the section, so the
    // registration has to end here.
    if (baseMedia_) baseMedia_->removeObserver(this);
}

void BaseEditMediaSheetPane_TitleContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                    EditSheetViewContentView* contentView)
{
    // Kept before the base builds the bookmark header, which asks for it.
    baseMedia_ = BaseEditMediaSheetPane_SectionsDetail::mediaOfPage(contentView);
    BaseLargeTitleContentSubView::initWithEditSheetView(editSheetView, contentView);
    if (!baseMedia_) return;
    // Only the title key is observed, so other changes to the medium cause no redraw here.
    baseMedia_->addObserver(this, QStringLiteral("title"), Platform::KeyValueObservingOptionNew,
                            [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                                ++observedChanges_;
                                setNeedsDisplay(true);
                            });
}

// The unnamed text is chosen at each call and never written to the medium, so the bound text field
// stays empty meanwhile. A title of "" shows the unnamed text, while a single space counts as a
// title and is returned as it is.
QString BaseEditMediaSheetPane_TitleContentView::title() const
{
    // A deleted medium is on its way out with its page.
    if (!baseMedia_ || baseMedia_->isDeleted()) return QString();
    const QString title = baseMedia_->title();
    return title.isEmpty() ? BaseEditMediaSheetPane::text(unnamedTextKey()) : title;
}

BaseObjectRef BaseEditMediaSheetPane_TitleContentView::objectToBookmark() const
{
    return BaseObjectRef(baseMedia_.get());
}

// ---------------------------------------------------------------- information

BaseEditMediaSheetPane_InformationContentView::BaseEditMediaSheetPane_InformationContentView() = default;

// The bindings end with their controls, which the base deletes.
BaseEditMediaSheetPane_InformationContentView::~BaseEditMediaSheetPane_InformationContentView() = default;

void BaseEditMediaSheetPane_InformationContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                          EditSheetViewContentView* contentView)
{
    // Set before the base init, because bindControl binds nothing while the medium is null.
    baseMedia_ = BaseEditMediaSheetPane_SectionsDetail::mediaOfPage(contentView);
    BaseEditSheetControlMatrixContentSubView::initWithEditSheetView(editSheetView, contentView);
}

QList<BaseEditMediaSheetPane_InformationContentView::Row> BaseEditMediaSheetPane_InformationContentView::rows() const
{
    return {{QStringLiteral("_TitleTextField"), QStringLiteral("title")}};
}

QString BaseEditMediaSheetPane_InformationContentView::title() const
{
    return BaseEditMediaSheetPane::text(titleKey());
}

// With the title row alone, (0, 0) gives the label and (0, 1) the text field, while (1, 0) and (0,
// 2) give null.
QWidget* BaseEditMediaSheetPane_InformationContentView::controlForRow(qint64 row, qint64 column)
{
    const QList<Row> all = rows();
    if (row < 0 || row >= all.size()) return nullptr;
    if (column == 0) return standardLabelTextFieldWithLabel(BaseEditMediaSheetPane::text(all.at(row).labelKey));
    return column == 1 ? standardTextField() : nullptr;
}

void BaseEditMediaSheetPane_InformationContentView::bindControl(QWidget* control, qint64 row, qint64 column)
{
    const QList<Row> all = rows();
    if (!control || column != 1 || row < 0 || row >= all.size() || !baseMedia_) return;
    Platform::bind(control, Platform::ValueBinding, Platform::toVariant(baseMedia_.get()), all.at(row).mediaKey,
                   {{Platform::ContinuouslyUpdatesValueBindingOption, true}});
}

// The medium is not needed here, so a control can be unbound whether or not there is one.
void BaseEditMediaSheetPane_InformationContentView::unbindControl(QWidget* control, qint64 row, qint64 column)
{
    if (!control || column != 1 || row < 0 || row >= rows().size()) return;
    Platform::unbind(control, Platform::ValueBinding);
}

QRectF BaseEditMediaSheetPane_InformationContentView::controlFrameOfControl(QWidget* control, const QRectF& bounds,
                                                                            qint64 row, qint64 column)
{
    if (column == 0) return sizeToFitStandardTextFieldLabel(control, bounds);
    return BaseEditSheetControlMatrixContentSubView::controlFrameOfControl(control, bounds, row, column);
}

// The two shares add up to 1. Labels that need 100 of a width of 400 get 0.25 and the fields 0.75;
// a negative optimal width counts as 0.
float BaseEditMediaSheetPane_InformationContentView::percentageWidthOfColumn(qint64 column, qint64 width)
{
    if (column != 0 && column != 1) return BaseEditSheetControlMatrixContentSubView::percentageWidthOfColumn(column, width);
    // Without a width (or a label) the labels get nothing and the fields everything.
    const float labels = width > 0 ? float(std::max<qint64>(0, optimalWidthOfColumn(0))) / float(width) : 0.0f;
    return column == 0 ? labels : 1.0f - labels;
}

// The matrix is asked for first, so getControlAtRow is not called before the form is built. A
// control of another type in column 1 also gives null.
LightBorderedTextField* BaseEditMediaSheetPane_InformationContentView::textFieldAtRow(qint64 row) const
{
    return hasControlMatrix() && row >= 0 && row < rows().size() ? qobject_cast<LightBorderedTextField*>(getControlAtRow(row, 1))
                                                                 : nullptr;
}

#include "moc_BaseEditMediaSheetPane_Sections.cpp"
