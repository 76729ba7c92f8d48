/*
 * Shows a list of row objects that paint themselves instead of filling table cells. setItems
 * stores the rows in items_ and reloads; the table, set as its own data source, then answers row
 * count and heights from that list. Drawing goes through drawRow, which lets the base paint first
 * and then hands the whole row rectangle to the row object. Selection runs the other way: the
 * table's callbacks look the row up with itemAtRow and pass it by method name to the topic
 * delegate. The set-up in awakeFromNib has to be undone by removeDelegateAndDataSource before the
 * rows go.
 */
#include "Classes/SharedSubViews/AquaSelectionTopicTableView.h"

#include "Classes/SharedSubViews/EventMenus.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/Images.h"

#include <QHeaderView>

using namespace Platform;

namespace AquaSelectionTopicTableViewDetail {

// A horizontal hairline across rect at y, in the current stroke colour.
void strokeLine(const QRectF& rect, double y, const QColor& color)
{
    BezierPath path;
    path.moveToPoint(QPointF(rect.left(), y));
    path.lineToPoint(QPointF(rect.right(), y));
    // The colour is set on the current graphics context and not put back here, so drawing that
    // follows has to set its own.
    Colors::setStroke(color);
    path.stroke();
}

// An image as an inline attachment of the given size; the image is drawn
// into a new one, so the shared image keeps its size.
AttributedString attachment(const QImage& image, const QSizeF& size)
{
    TextAttachment attachment;
    // A null image skips the scaling but still gets its bounds below, so the attachment keeps its
    // size in the text.
    attachment.image = image.isNull() ? image : Images::scaledImageWithSize(image, size);
    attachment.bounds = QRectF(QPointF(0, 0), size);
    return AttributedString::attributedStringWithAttachment(attachment);
}

} // namespace AquaSelectionTopicTableViewDetail

// --- Rows -----------------------------------------------------------------------

AquaSelectionTopicTableView_BaseRow::AquaSelectionTopicTableView_BaseRow(AquaSelectionTopicTableView* tableView)
    : tableView_(tableView)
{
}

void AquaSelectionTopicTableView_BaseRow::drawInRect(const QRectF& rect)
{
    (void)rect;
}

double AquaSelectionTopicTableView_BaseRow::height() const
{
    return 16;
}

AquaSelectionTopicTableView_TopicRow::AquaSelectionTopicTableView_TopicRow(AquaSelectionTopicTableView* tableView,
                                                                           const QString& title)
    : AquaSelectionTopicTableView_BaseRow(tableView), title_(title)
{
}

double AquaSelectionTopicTableView_TopicRow::height() const
{
    return 14;
}

AttributedString AquaSelectionTopicTableView_TopicRow::attributedTitle() const
{
    // With a blur radius of 0 the shadow is a sharp white copy of the letters, which gives the
    // heading an engraved look.
    TextShadow shadow;
    shadow.offset = QSizeF(0, -1);
    shadow.blurRadius = 0;
    shadow.color = Colors::whiteColor();
    return AttributedString(title_, {{AttributeName::Font, Fonts::boldSystemFontOfSize(10)},
                                     {AttributeName::Shadow, QVariant::fromValue(shadow)}});
}

void AquaSelectionTopicTableView_TopicRow::drawInRect(const QRectF& rect)
{
    using namespace AquaSelectionTopicTableViewDetail;
    // Both ends of the gradient have alpha 1, so a heading covers whatever the base's drawRow
    // painted under it.
    Gradient(Colors::colorWithDeviceWhite(0.85, 1), Colors::colorWithDeviceWhite(0.98, 1)).drawInRect(rect, -90);
    // The context is flipped: top() is the upper edge on screen.
    const QColor line = Colors::colorWithCalibratedWhite(0, 0.1);
    // Half a point inside each edge, so that a line one point wide fills the outermost point of
    // the row rather than straddling its border. For a row from 40 to 54 the lines lie at 40.5 and
    // 53.5.
    strokeLine(rect, rect.top() + 0.5, line);
    strokeLine(rect, rect.bottom() - 0.5, line);
    // The shadow is an attribute of the text only, so nothing after it has one.
    attributedTitle().drawInRect(rect.adjusted(8, 2, -8, -2));
}

AquaSelectionTopicTableView_PersonRow::AquaSelectionTopicTableView_PersonRow(AquaSelectionTopicTableView* tableView,
                                                                             Person* person)
    : AquaSelectionTopicTableView_BaseRow(tableView), person_(person)
{
}

double AquaSelectionTopicTableView_PersonRow::height() const
{
    // Goes together with the insets in drawInRect: 2 points off at the top and bottom leave 15 for
    // the text line.
    return 19;
}

Person* AquaSelectionTopicTableView_PersonRow::person() const
{
    // Null when the reference is empty or holds something other than a Person; drawInRect then
    // draws an empty string.
    return dynamic_cast<Person*>(person_.get());
}

void AquaSelectionTopicTableView_PersonRow::drawInRect(const QRectF& rect)
{
    // Only the bottom edge is stroked and no background is filled, so the selection look painted
    // before stays visible behind the person.
    AquaSelectionTopicTableViewDetail::strokeLine(rect, rect.bottom() - 0.5, Colors::colorWithCalibratedWhite(0.9, 1));
    // The string is built anew on each draw, so a changed name or label shows at the next repaint
    // without a reload.
    stringWithGenderForPerson(person()).drawInRect(rect.adjusted(10, 2, -10, -2));
}

// Builds the line from left to right. A labelled person with a known birth date gives label icon,
// space, gender icon, space and name, two spaces, birth icon, date; with neither, only the gender
// icon, a space and the name remain.
AttributedString AquaSelectionTopicTableView_PersonRow::stringWithGenderForPerson(const Person* person)
{
    using namespace AquaSelectionTopicTableViewDetail;
    MutableAttributedString text;
    if (!person) return text;
    // The icons' bounds start at 0, on the baseline, so the text is raised to stand beside their
    // middle: 4 points for the name, 5 for the smaller date.
    const QVariantMap main{{AttributeName::Font, Fonts::systemFontOfSize(10)}, {AttributeName::BaselineOffset, 4.0}};
    const QVariantMap secondary{{AttributeName::Font, Fonts::systemFontOfSize(8)},
                                {AttributeName::ForegroundColor, Colors::grayColor()},
                                {AttributeName::BaselineOffset, 5.0}};
    const QSizeF smallIcon(14, 14);

    // "labelImage" answers an empty mark for a record without labels; only a
    // real label is shown.
    const QString labelImage = person->valueForKey(QStringLiteral("labelImageExcludingEmptyMark")).toString();
    if (!labelImage.isEmpty()) {
        text.appendAttributedString(attachment(Images::imageNamed(labelImage, smallIcon), smallIcon));
        // The gap belongs to the label, so that unlabelled persons start with the gender icon at
        // the left edge.
        text.append(QStringLiteral(" "), main);
    }
    text.appendAttributedString(attachment(Images::imageNamed(person->genderIcon(), smallIcon), smallIcon));
    text.append(QStringLiteral(" ") + person->fullName(), main);

    const QString birthDate = PersonDates::birthDate(person);
    // Without a date the birth icon and the gap before it are left out too.
    if (!birthDate.isEmpty()) {
        const QSizeF eventIcon(16, 16);
        text.append(QStringLiteral("  "), secondary);
        text.appendAttributedString(attachment(EventMenus::iconForEventKey(EventKind::Person, QStringLiteral("_PersonEvent_Birth"),
                                                           eventIcon),
                               eventIcon));
        text.append(birthDate, secondary);
    }
    return text;
}

// --- The table ------------------------------------------------------------------------

AquaSelectionTopicTableView::AquaSelectionTopicTableView(QWidget* parent) : AquaSelectionContextualTableView(parent)
{
    // The base's constructor ran its own awakeFromNib only: the table's part
    // is done here.
    awakeFromNib();
}

AquaSelectionTopicTableView::~AquaSelectionTopicTableView()
{
    // Must happen here, while items_ still exists: members are destroyed before the base's
    // destructor runs, and the base must not ask this object for rows by then.
    removeDelegateAndDataSource();
}

void AquaSelectionTopicTableView::awakeFromNib()
{
    // The flag lets the set-up run once. The constructor already calls this method, and a further
    // call must not empty items_ or reset the data source, so it reaches only the base.
    if (!feedsItself_) {
        feedsItself_ = true;
        items_.clear();
        setDataSource(this);
        setAllowsMultipleSelection(false);
        setAllowsEmptySelection(true);
        // Rows draw themselves over the stripes; the cells stay empty.
        setUsesAlternatingRowBackgroundColors(false);
        horizontalHeader()->hide();
        horizontalHeader()->setStretchLastSection(true);
    }
    AquaSelectionContextualTableView::awakeFromNib();
}

void AquaSelectionTopicTableView::removeDelegateAndDataSource()
{
    topicTableViewDelegate_ = nullptr;
    // A data source set by someone else is left in place. feedsItself_ stays true, so a later
    // awakeFromNib does not attach the table to itself again.
    if (dataSource() == this) setDataSource(nullptr);
}

void AquaSelectionTopicTableView::setItems(const QList<AquaSelectionTopicTableViewRow>& items)
{
    // The new rows must be in place before the reload, which asks for their count and heights. The
    // selection is cleared afterwards because a row number from the old list would now name a
    // different row.
    items_ = items;
    reloadData();
    deselectAll();
}

// The pointer is borrowed from items_: after the next setItems it may dangle unless the caller
// holds a reference of its own. A row of -1, meaning no selection, gives null.
AquaSelectionTopicTableView_BaseRow* AquaSelectionTopicTableView::itemAtRow(int row) const
{
    return row >= 0 && row < items_.size() ? items_.at(row).get() : nullptr;
}

void AquaSelectionTopicTableView::drawRow(int row, const QRectF& clip)
{
    AquaSelectionContextualTableView::drawRow(row, clip);
    // The row gets its full rectangle, not the clip, so its layout stays the same when only part
    // of it is repainted.
    if (AquaSelectionTopicTableView_BaseRow* item = itemAtRow(row)) item->drawInRect(rectOfRow(row));
}

int AquaSelectionTopicTableView::numberOfRowsInTableView(TableView*)
{
    return int(items_.size());
}

QVariant AquaSelectionTopicTableView::tableViewObjectValue(TableView*, const TableColumn&, int)
{
    return {};
}

bool AquaSelectionTopicTableView::tableViewShouldEditTableColumn(TableView*, const TableColumn&, int)
{
    return false;
}

double AquaSelectionTopicTableView::tableViewHeightOfRow(TableView*, int row)
{
    const AquaSelectionTopicTableView_BaseRow* item = itemAtRow(row);
    return item ? item->height() : 0;
}

bool AquaSelectionTopicTableView::tableViewShouldSelectRow(TableView*, int row)
{
    AquaSelectionTopicTableView_BaseRow* item = itemAtRow(row);
    if (!item) return false;
    // Stays invalid if the method returns nothing, and an invalid QVariant converts to false.
    // Headings are asked about like persons, so the delegate has to refuse them itself.
    QVariant answer;
    if (!callInformalMethod(topicTableViewDelegate_.data(), "shouldSelectRow", {toVariant(item)}, &answer))
        return false;
    return answer.toBool();
}

void AquaSelectionTopicTableView::tableViewSelectionDidChange(TableView*)
{
    // When the selection is cleared the lookup gives null and the delegate receives an invalid
    // QVariant, so it hears of that change as well.
    AquaSelectionTopicTableView_BaseRow* item = itemAtRow(selectedRow());
    callInformalMethod(topicTableViewDelegate_.data(), "selectedRow", {item ? toVariant(item) : QVariant()});
}

#include "moc_AquaSelectionTopicTableView.cpp"
