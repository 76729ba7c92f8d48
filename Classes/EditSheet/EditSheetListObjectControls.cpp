/*
 * Lays out and drives the read-only list cells that show one person or one family. The shared base
 * owns the label, the arrow button and the icon, while each subclass holds its record and turns it
 * into a text and a picture. A value travels from setValue through setPerson or setFamily to the
 * update method, which fills the label and the icon; setting the icon also places the label again.
 * A click on the arrow goes the other way: the subclass's action calls requestEditOfShownObject,
 * which asks the subclass for its record and hands that to the sheet.
 */
#include "Classes/EditSheet/EditSheetListObjectControls.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/ViewAnimation.h"

#include <cmath>

namespace EditSheetListObjectControlsDetail {

// The arrow's strip at the right of the content rect.
constexpr qreal jumpButtonWidth = 20;
// The label moves this far right (and gets as much narrower) for the icon.
constexpr qreal labelIconRoom = 20;
// Smaller than labelIconRoom, so about 4 points stay free between the icon and the label.
constexpr qreal iconSide = 16;
// Families are asked for a thumbnail this large; it is drawn into the icon box.
const QSize familyThumbnailSize(128, 128);

} // namespace EditSheetListObjectControlsDetail

// ---------------------------------------------------------------- common part

BaseEditSheetListObjectControl::BaseEditSheetListObjectControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListControl(rowView)
{
    using EditSheetListObjectControlsDetail::jumpButtonWidth;
    label_ = new EditSheetListLabelControlTextField(rectForContent());
    label_->setLineBreakMode(Platform::LineBreakMode::TruncatingMiddle);
    // Clicks belong to the cell (the row's selection and double click).
    label_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    addSubview(label_);

    // The arrow takes the last 20 points: a content rect at x 4 and 100 wide puts it at x 84.
    const QRectF content = rectForContent();
    jumpButton_ = new Platform::Button(
        QRectF(content.x() + content.width() - jumpButtonWidth, content.y(), jumpButtonWidth, content.height()));
    // The left margin gives way and the width stays, so the arrow keeps to the right edge and only
    // its height grows with the cell.
    jumpButton_->setAutoresizingMask(Platform::ViewMinXMargin | Platform::ViewHeightSizable);
    jumpButton_->setBordered(false);
    jumpButton_->setButtonType(Platform::ButtonType::MomentaryChange);
    jumpButton_->setImagePosition(Platform::CellImagePosition::ImageOnly);
    jumpButton_->setImage(Platform::Images::imageNamed(QStringLiteral("PlainNextArrow")));
    jumpButton_->setImageScaling(Platform::ImageScaling::ProportionallyDown);
    jumpButton_->setFocusPolicy(Qt::NoFocus);
    // Shown only while the pointer is over the cell.
    jumpButton_->setAlphaValue(0);
    addSubview(jumpButton_);
    // The label was made with the whole content rect; this cuts it back so that it ends where the
    // arrow begins.
    placeLabel();
}

BaseEditSheetListObjectControl::~BaseEditSheetListObjectControl() = default;

void BaseEditSheetListObjectControl::setLabelFontSize(double pointSize)
{
    label_->setFont(Platform::Fonts::systemFontOfSize(pointSize));
}

void BaseEditSheetListObjectControl::setLabelString(const QString& string)
{
    label_->setStringValue(string.isNull() ? QStringLiteral("") : string);
}

QString BaseEditSheetListObjectControl::labelString() const
{
    return label_->stringValue();
}

void BaseEditSheetListObjectControl::placeLabel()
{
    // Moving only the left edge for the icon also narrows the label, so its right end stays at the
    // arrow. A content rect 200 wide gives 180 without an icon and 160 with one, starting 20
    // further right. One 30 wide with an icon would give -10, hence the limit at 0.
    QRectF frame = rectForContent();
    frame.setWidth(frame.width() - EditSheetListObjectControlsDetail::jumpButtonWidth);
    if (!icon_.isNull()) frame.adjust(EditSheetListObjectControlsDetail::labelIconRoom, 0, 0, 0);
    frame.setWidth(std::max<qreal>(0, frame.width()));
    label_->setFrame(frame);
}

void BaseEditSheetListObjectControl::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    BaseEditSheetListControl::resizeSubviewsWithOldSize(oldSize);   // the arrow follows its margins
    // The label's frame depends on whether there is an icon, which margins can't express, so it is
    // worked out anew at every resize.
    placeLabel();
}

void BaseEditSheetListObjectControl::setIcon(const QImage& icon)
{
    // Must be stored before placeLabel, which reads icon_ to decide whether to leave room. The
    // cell draws the icon itself, so it needs a redisplay even when the label's frame stays the
    // same.
    icon_ = icon;
    placeLabel();
    setNeedsDisplay(true);
}

QRectF BaseEditSheetListObjectControl::iconRect() const
{
    using EditSheetListObjectControlsDetail::iconSide;
    if (icon_.isNull()) return QRectF();
    // Only x is cut to a whole point. A content rect at (4.5, 2) and 30 high gives a box at (4,
    // 16), whose top edge is the content's, at 32.
    const QRectF content = rectForContent();
    // Not flipped: the box hangs from the content rect's top edge.
    return QRectF(std::trunc(content.x()), content.y() + content.height() - iconSide, iconSide, iconSide);
}

void BaseEditSheetListObjectControl::drawRect(const QRectF& /*dirtyRect*/)
{
    if (icon_.isNull()) return;
    // The picture's own size goes in with the 16 × 16 box, so a large family thumbnail is scaled
    // to the box instead of being drawn at its size.
    Platform::Images::drawInRect(icon_, VLDrawing_GeometryHelper::fittedRectInBounds(iconRect(), icon_.size()), QRectF(),
                                 Platform::CompositingOperation::SourceOver, 1.0);
}

qint64 BaseEditSheetListObjectControl::minimumRequiredHeightForWidth(qint64 width) const
{
    return qint64(label_->cellHeightForWidth(qreal(width) - 8) + 8);
}

void BaseEditSheetListObjectControl::updateTrackingAreas()
{
    replaceBoundsTrackingArea(boundsTrackingArea_);
}

void BaseEditSheetListObjectControl::mouseEntered(const Platform::Event& /*event*/)
{
    jumpButton_->animator().setAlphaValue(1.0);
}

void BaseEditSheetListObjectControl::mouseExited(const Platform::Event& /*event*/)
{
    jumpButton_->animator().setAlphaValue(0.0);
}

void BaseEditSheetListObjectControl::requestEditOfShownObject()
{
    // The record is asked for at the click, so the arrow follows whatever the cell shows by then.
    // An invalid value ends it here; a cell outside a section, or a section without a sheet, ends
    // it below.
    const QVariant object = shownObject();
    if (!object.isValid()) return;
    BaseEditSheetContentSubView* section = EditSheetListControlsSupport::sectionOfControl(this);
    EditSheetView* sheet = section ? section->editSheetView() : nullptr;
    if (sheet) sheet->requestEditForObject(object);
}

// ---------------------------------------------------------------- person

EditSheetListPersonControl::EditSheetListPersonControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListObjectControl(rowView)
{
    // The base has already made the button, but the action differs for each subclass. The string
    // names the invokable method below, so the two must be renamed together.
    jumpButton()->setTarget(this);
    jumpButton()->setAction(QStringLiteral("jumpToPerson:"));
}

EditSheetListPersonControl::~EditSheetListPersonControl() = default;

void EditSheetListPersonControl::jumpToPerson(QObject* /*sender*/)
{
    requestEditOfShownObject();
}

void EditSheetListPersonControl::updatePropertiesFromPerson()
{
    setLabelString(person_ ? person_->fullNameWithBirthDateIfAvailable() : QString());
    // A null image, as for no person, also gives the label back the 20 points kept for the icon.
    setIcon(person_ ? Platform::Images::imageNamed(person_->defaultSmallPersonPicture()) : QImage());
}

void EditSheetListPersonControl::setPerson(Person* person)
{
    // Name and picture are read only in the update call. A later change to the same person shows
    // once setPerson or updatePropertiesFromPerson runs again.
    person_ = Platform::Ref<Person>(person);
    updatePropertiesFromPerson();
}

QVariant EditSheetListPersonControl::value() const
{
    // No person must give an invalid variant and not one wrapping a null reference, because
    // requestEditOfShownObject stops on isValid() alone.
    return person_ ? Platform::toVariant(person_) : QVariant();
}

void EditSheetListPersonControl::setValue(const QVariant& value)
{
    setPerson(Platform::objectFromVariant<Person>(value));
}

// ---------------------------------------------------------------- family

EditSheetListFamilyControl::EditSheetListFamilyControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListObjectControl(rowView)
{
    jumpButton()->setTarget(this);
    jumpButton()->setAction(QStringLiteral("jumpToFamily:"));
}

EditSheetListFamilyControl::~EditSheetListFamilyControl() = default;

void EditSheetListFamilyControl::jumpToFamily(QObject* /*sender*/)
{
    requestEditOfShownObject();
}

void EditSheetListFamilyControl::updatePropertiesFromFamily()
{
    setLabelString(family_ ? family_->familyName() : QString());
    // The picture is fetched at every update, not at drawing time; drawRect only scales the image
    // kept by setIcon.
    setIcon(family_ ? MediaContainer::bestThumbnailImageWithSize(family_.get(), EditSheetListObjectControlsDetail::familyThumbnailSize)
                    : QImage());
}

void EditSheetListFamilyControl::setFamily(Family* family)
{
    family_ = FamilyRef(family);
    updatePropertiesFromFamily();
}

QVariant EditSheetListFamilyControl::value() const
{
    // Invalid without a family, for the same test in requestEditOfShownObject.
    return family_ ? Platform::toVariant(family_) : QVariant();
}

void EditSheetListFamilyControl::setValue(const QVariant& value)
{
    setFamily(Platform::objectFromVariant<Family>(value));
}

#include "moc_EditSheetListObjectControls.cpp"
