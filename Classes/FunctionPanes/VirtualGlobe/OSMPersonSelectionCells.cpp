/*
 * Draws and measures the rows of the globe's person list and adapts the outline that holds them. A
 * row's item arrives as a QVariant around either a VirtualGlobePersonDict or a
 * VirtualGlobeEventItem; two helpers unwrap it, and their null answers steer the cells and the
 * outline to a fallback. The static functions work out sizes and rectangles from a frame and the
 * text, and the draw methods take their rectangles from them, so measuring and drawing must keep
 * using the same fonts and widths. The outline paints separators, white backgrounds and the
 * selection itself and leaves the rest of each row to its base class.
 */
#include "Classes/FunctionPanes/VirtualGlobe/OSMPersonSelectionCells.h"

#include "Classes/Foundation/AquaSelectionListSupport.h"
#include "Classes/Foundation/AquaSelectionTableRowView.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_PersonSelection.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/StringDrawing.h"

namespace OSMPersonSelectionCellsFile {

QColor textColor(bool highlighted)
{
    return highlighted ? QColor(Qt::white) : QColor(Qt::black);
}

// The map comes in by value, so the caller's attributes stay as they are. The event attributes
// carry no colour because measuring doesn't need one; it is added here just before drawing.
QVariantMap withColor(QVariantMap attributes, const QColor& color)
{
    attributes.insert(Platform::AttributeName::ForegroundColor, color);
    return attributes;
}

// Null has several causes: the value holds no person dictionary, the dictionary has no
// personObject (the all-persons row), or the managed object is not a Person. Callers treat them
// alike.
Person* personOf(const QVariant& value)
{
    auto* dict = Platform::objectFromVariant<VirtualGlobePersonDict>(value);
    if (!dict || !dict->personObject) return nullptr;
    return dynamic_cast<Person*>(dict->personObject->managedObject());
}

// Null when the value is not an event item. An item is expected to carry an eventObject, since
// only the item itself is checked.
BaseObject* eventOf(const QVariant& value)
{
    auto* item = Platform::objectFromVariant<VirtualGlobeEventItem>(value);
    return item ? item->eventObject->managedObject() : nullptr;
}

// The event's icon name, as the event answers it (none for an unknown type).
QString eventIconName(const BaseObject* event)
{
    // Every entity other than FamilyEvent is looked up among the person events.
    const EventKind kind = event->entity()->name() == QLatin1String("FamilyEvent") ? EventKind::Family : EventKind::Person;
    const qint64 type = event->valueForKey(QStringLiteral("type")).toLongLong();
    // The type is checked against the catalogue first; an unknown one gives an empty name, and the
    // row is then drawn without an icon.
    if (!EventCatalogue::eventTypeInfo(kind, type)) return QString();
    return EventCatalogue::iconNameForEvent(kind, type);
}

} // namespace OSMPersonSelectionCellsFile

namespace OSMCellsFile = OSMPersonSelectionCellsFile;

// ================================================================ OSMPersonCell

OSMPersonCell::Layout OSMPersonCell::layoutForFrame(const QRectF& frame, qreal badgeTextWidth, bool hasIcon)
{
    // Example: a 200 × 30 frame at the origin, badge text 14 wide, with an icon. The badge is 30
    // wide and spans x 166 to 196, y 8 to 22; the name starts at 29 and is 125 wide, ending at
    // 154. The gap of 12 between name and badge holds for any width, as both right edges are
    // measured from the frame's right.
    const qreal x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    const qreal bw = badgeTextWidth + 16;
    const qreal i = hasIcon ? 24 : 0;
    Layout layout;
    layout.badge = QRectF(x + w - 4 - bw, y + 8, bw, h - 16);
    layout.name = QRectF(x + 5 + i, y + 5, w - 5 - 8 - bw - i - 8, h - 10);
    // Without an icon this rectangle stays empty, and the name moves 24 points to the left.
    if (hasIcon) layout.icon = QRectF(x + 5, y + 6, 16, 16);
    return layout;
}

QVariantMap OSMPersonCell::nameAttributes(bool highlighted)
{
    return {{Platform::AttributeName::Font, Platform::Fonts::systemFontOfSize(13)},
            {Platform::AttributeName::ForegroundColor, OSMCellsFile::textColor(highlighted)},
            {Platform::AttributeName::ParagraphStyle,
             Platform::StringDrawing::paragraphStyle(Platform::TextAlignment::Natural,
                                                     Platform::LineBreakMode::TruncatingMiddle)}};
}

QVariantMap OSMPersonCell::badgeAttributes(bool highlighted)
{
    QColor color = highlighted ? QColor(Qt::white) : QColor(0, 0, 0);
    if (!highlighted) color.setAlphaF(0.5);
    return {{Platform::AttributeName::Font, Platform::Fonts::systemFontOfSize(11)},
            {Platform::AttributeName::ForegroundColor, color},
            {Platform::AttributeName::ParagraphStyle,
             Platform::StringDrawing::paragraphStyle(Platform::TextAlignment::Center)}};
}

QString OSMPersonCell::countText(const QVariant& objectValue)
{
    auto* dict = Platform::objectFromVariant<VirtualGlobePersonDict>(objectValue);
    return dict ? Platform::format(QStringLiteral("%ld"), qint64(dict->eventObjects.size())) : QString();
}

QString OSMPersonCell::nameText(const QVariant& objectValue)
{
    // The all-persons text is also the fallback for any value that yields no Person, not just for
    // the all-persons row.
    if (Person* person = OSMCellsFile::personOf(objectValue)) return person->fullName();
    return Platform::localizedString(QStringLiteral("_VirtualGlobePane_AllPersons"), QStringLiteral("VirtualGlobePane"));
}

void OSMPersonCell::drawWithFrame(const QRectF& cellFrame, QWidget*)
{
    const QVariant value = objectValue();
    if (!value.isValid() || value.isNull()) return;
    Person* person = OSMCellsFile::personOf(value);
    const bool highlighted = isHighlighted();
    const QString count = countText(value);
    const QImage icon = person ? Platform::Images::imageNamed(person->genderIcon()) : QImage();
    const QVariantMap badge = badgeAttributes(highlighted);
    // Measured with the same attributes the count is drawn with below; a different font here would
    // make the badge too wide or too narrow for its text.
    const qreal countWidth = NSStringAdditions::widthOfStringWithAttributes(count, badge);
    const Layout layout = layoutForFrame(cellFrame, countWidth, !icon.isNull());

    QColor fill = highlighted ? QColor(255, 255, 255) : QColor(0, 0, 0);
    fill.setAlphaF(highlighted ? 0.3 : 0.1);
    Platform::Colors::setFill(fill);
    Platform::BezierPath::bezierPathWithRoundedRect(layout.badge, 8, 8).fill();
    Platform::StringDrawing::drawInRect(count, layout.badge, badge);

    Platform::StringDrawing::drawInRect(nameText(value), layout.name, nameAttributes(highlighted));
    if (!icon.isNull()) Platform::Images::drawInRect(icon, layout.icon);
}

// ================================================================ OSMEventCell

QVariantMap OSMEventCell::dateStringAttributes()
{
    return {{Platform::AttributeName::Font, Platform::Fonts::boldSystemFontOfSize(11)}};
}

QVariantMap OSMEventCell::eventDescriptionStringAttributes()
{
    return {{Platform::AttributeName::Font, Platform::Fonts::systemFontOfSize(11)}};
}

double OSMEventCell::heightOfCellForDate(const QString& date, const QString& eventDescription, double width)
{
    const qreal textWidth = width - TextIndent;
    // Must match dateRectForCellFrame and descriptionRectForCellFrame in width and attributes, or
    // the row gets a height its text doesn't fit. At width 243 the text wraps at 200; a date 14
    // high over a description 28 high gives 42. An empty string adds nothing and is not measured.
    const double height = (date.isEmpty() ? 0.0
                                          : NSStringAdditions::heightOfStringWhenDrawingWithWidth(date, textWidth,
                                                                                                 dateStringAttributes())) +
                          (eventDescription.isEmpty()
                               ? 0.0
                               : NSStringAdditions::heightOfStringWhenDrawingWithWidth(
                                     eventDescription, textWidth, eventDescriptionStringAttributes()));
    // The minimum equals the icon's height, so a row with one short line (14, say) still has room
    // for the icon.
    return std::max(height, MinimumHeight);
}

QRectF OSMEventCell::dateRectForCellFrame(const QRectF& frame, const QString& date)
{
    const qreal textWidth = frame.width() - TextIndent;
    const qreal hd =
        date.isEmpty() ? 0 : NSStringAdditions::heightOfStringWhenDrawingWithWidth(date, textWidth, dateStringAttributes());
    return QRectF(frame.x() + TextIndent, frame.y(), textWidth, hd);
}

QRectF OSMEventCell::descriptionRectForCellFrame(const QRectF& frame, const QString& date)
{
    // The description takes what the date leaves: in a row 42 high with a date of 14 it starts 14
    // down and is 28 high. Without a date it starts at the row's top, beside the icon.
    const qreal hd = dateRectForCellFrame(frame, date).height();
    return QRectF(frame.x() + TextIndent, frame.y() + hd, frame.width() - TextIndent, frame.height() - hd);
}

void OSMEventCell::drawWithFrame(const QRectF& cellFrame, QWidget* controlView)
{
    BaseObject* event = OSMCellsFile::eventOf(objectValue());
    // A value without an event is left to the base cell's drawing.
    if (!event) {
        Platform::Cell::drawWithFrame(cellFrame, controlView);
        return;
    }
    const QString iconName = OSMCellsFile::eventIconName(event);
    if (!iconName.isEmpty()) {
        const QImage icon = Platform::Images::imageNamed(iconName);
        if (!icon.isNull()) Platform::Images::drawInRect(icon, iconRectForCellFrame(cellFrame));
    }
    const QColor color = OSMCellsFile::textColor(isHighlighted());
    const QString date = event->dateStringForSearching();
    const QRectF dateRect = dateRectForCellFrame(cellFrame, date);
    if (dateRect.height() > 0) Platform::StringDrawing::drawInRect(date, dateRect, OSMCellsFile::withColor(dateStringAttributes(), color));
    Platform::StringDrawing::drawInRect(event->objectDescription(), descriptionRectForCellFrame(cellFrame, date),
                                        OSMCellsFile::withColor(eventDescriptionStringAttributes(), color));
}

// ================================================================ the outline

OSMPersonSelectionOutlineView::OSMPersonSelectionOutlineView(QWidget* parent)
    : Platform::OutlineView(parent)
{
}

// The all-persons row is neither a Person nor an event here, so it gets the empty string and not
// the text its cell shows.
QString OSMPersonSelectionOutlineView::toolTipForItem(const QVariant& item)
{
    if (Person* person = OSMCellsFile::personOf(item))
        return Platform::format(QStringLiteral("%@ %@"), person->firstName(), person->lastName());
    if (BaseObject* event = OSMCellsFile::eventOf(item)) return event->objectDescription();
    return QString();
}

void OSMPersonSelectionOutlineView::drawRow(qint64 row, const QRectF& clipRect)
{
    // Selected rows are skipped because highlightSelectionInClipRect gives them their background.
    if (!isRowSelected(row)) {
        const QVariant item = itemAtRow(int(row));
        const QRectF rect = rectOfRow(row);
        if (Platform::objectFromVariant<VirtualGlobePersonDict>(item)) {
            if (rect.intersects(clipRect)) drawCellBackgroundForPerson(item, rect);
        } else if (Platform::objectFromVariant<VirtualGlobeEventItem>(item)) {
            Platform::Colors::setFill(Qt::white);
            Platform::BezierPath::fillRect(rect);
        }
    }
    // Comes last so that the row's content lands on top of the background; the other way round,
    // the white fill would cover an event's text.
    Platform::OutlineView::drawRow(row, clipRect);
}

void OSMPersonSelectionOutlineView::highlightSelectionInClipRect(const QRectF& clipRect)
{
    const RowRange rows = rowsInRect(clipRect);
    // The range is half-open: location is the first row and location + length is one past the
    // last.
    for (qint64 row = rows.location; row < rows.location + rows.length; ++row) {
        if (!isRowSelected(row)) continue;
        const QRectF rect = rectOfRow(row);
        if (!rect.intersects(clipRect)) continue;
        const QVariant item = itemAtRow(int(row));
        drawCellHighlighted(true, OSMCellsFile::personOf(item) ? item : QVariant(), rect);
    }
}

// The look depends on the rectangle, the window's tint and whether this view is first responder of
// the key window; the flag and the item have no influence.
void OSMPersonSelectionOutlineView::drawCellHighlighted(bool, const QVariant&, const QRectF& rect)
{
    AquaSelectionTableRowView::drawSelectionInRect(rect, AquaSelectionListSupport::windowTint(this),
                                                   AquaSelectionListSupport::isFirstResponderOfKeyWindow(this));
}

void OSMPersonSelectionOutlineView::drawCellBackgroundForPerson(const QVariant&, const QRectF& rect)
{
    QColor line(0, 0, 0);
    line.setAlphaF(0.1);
    Platform::Colors::setStroke(line);
    // In the flipped space rect.y() is the row's top. The half point centres the line within the
    // first point of the row instead of on its edge.
    Platform::BezierPath::strokeLineFromPoint(QPointF(rect.x() + 15, rect.y() + 0.5),
                                              QPointF(rect.x() + rect.width(), rect.y() + 0.5));
}

QRectF OSMPersonSelectionOutlineView::frameOfCellAtColumn(qint64 column, qint64 row) const
{
    QRectF frame = Platform::OutlineView::frameOfCellAtColumn(column, row);
    // Person rows and empty frames keep the base class's answer; only event rows are widened.
    if (frame.isEmpty() || !Platform::objectFromVariant<VirtualGlobeEventItem>(itemAtRow(int(row)))) return frame;
    const int personColumn = columnWithIdentifier(PersonColumn);
    if (personColumn < 0) return frame;
    // The base class is named explicitly because a plain virtual call would enter this override
    // again for the same event row and never end.
    const QRectF columnFrame = Platform::OutlineView::frameOfCellAtColumn(personColumn, row);
    const QRectF rowRect = rectOfRow(row);
    // setX moves only the left edge and keeps the right one, which changes the width, so setWidth
    // has to come after it.
    frame.setX(0);
    // The Person column's own width is used when it is positive. Otherwise the width runs from the
    // row's left to the cell's right edge: a cell from 30 to 200 in a row starting at 0 gives 200.
    frame.setWidth(tableColumns().at(personColumn).width > 0 ? tableColumns().at(personColumn).width
                                                            : columnFrame.right() - rowRect.x());
    return frame;
}
