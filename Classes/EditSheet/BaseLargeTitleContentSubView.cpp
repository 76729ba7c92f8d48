/*
 * Shows a large centred title with an optional subtitle between header views: a note that shows
 * and edits the bookmark, private and start-person state of an object, and a thumbnail of its
 * media. Building creates the header views, layout sets their frames, and drawing places the title
 * by reading those frames, so layout has to come before drawing. The header views observe their
 * model objects, so a change made through the menu or elsewhere comes back as a redraw or, when
 * the thumbnail appears or vanishes, as a new page layout.
 */
#include "Classes/EditSheet/BaseLargeTitleContentSubView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Shadow.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

using namespace Platform;

namespace BaseLargeTitleContentSubViewDetail {

const QString menuTable = QStringLiteral("SharedEditSheetContentSubViews");

QString menuText(const char* key)
{
    return localizedString(QString::fromLatin1(key), menuTable);
}

QFont subTitleFont()
{
    const QString helvetica = QStringLiteral("Helvetica");
    return Fonts::hasFontNamed(helvetica) ? Fonts::fontWithName(helvetica, 11) : Fonts::boldSystemFontOfSize(11);
}

// Rotates the current context by degrees about centre, as AppKit's
// rotateByDegrees does in the view's (unflipped) space.
void rotateAbout(const QPointF& centre, float degrees)
{
    // The change of transform stays on the painter, so callers save the graphics state before and
    // restore it after. Without a current painter nothing is rotated.
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return;
    QPainter* painter = context->painter();
    painter->translate(centre);
    painter->rotate(qreal(degrees));
    painter->translate(-centre);
}

// The shadow stays set for later drawing, so the bookmark note clears it before it draws its
// markers.
void setShadow(qreal blur, qreal alpha)
{
    Shadow shadow;
    shadow.setShadowOffset(QSizeF(1, -1));
    shadow.setShadowBlurRadius(blur);
    shadow.setShadowColor(Colors::colorWithCalibratedWhite(0, alpha));
    shadow.set();
}

bool isStartPerson(const BaseObject* object)
{
    return dynamic_cast<const Person*>(object) && object->boolValue(QStringLiteral("isStartPerson"));
}

} // namespace BaseLargeTitleContentSubViewDetail

// ---------------------------------------------------------------- BaseLargeTitleContentSubViewHeaderView

BaseLargeTitleContentSubViewHeaderView::BaseLargeTitleContentSubViewHeaderView() = default;

BaseLargeTitleContentSubViewHeaderView::~BaseLargeTitleContentSubViewHeaderView() = default;

// The second step of construction, run before the view is added. Subclasses call it first, since
// their geometry reads subView(). The 100 × 100 frame is provisional until alignHeaderViews() sets
// the real one.
void BaseLargeTitleContentSubViewHeaderView::initWithBaseLargeTitleContentSubView(BaseLargeTitleContentSubView* subView)
{
    setFrame(QRectF(0, 0, 100, 100));
    subView_ = subView;
    if (showPaperClip()) {
        paperClipView_ = new BaseLargeTitleContentSubViewHeaderViewPaperClipView(QRectF(0, 0, 100, 100));
        addSubview(paperClipView_);
    }
}

void BaseLargeTitleContentSubViewHeaderView::layoutSubViews()
{
    if (!paperClipView_) return;
    const QRectF b = bounds();
    const QSizeF clip = paperClipView_->optimalSize();
    // p runs from 0 (left edge) to 1 (right edge) over the room the clip leaves free: in a header
    // 100 wide, a clip 20 wide with p = 0.3 starts at x = 24.
    const qreal p = qreal(percentageXPositionForPaperClip());
    paperClipView_->setFrame(Drawing::integralRect(
        QRectF(b.x() + p * (b.width() - clip.width()), b.y() + b.height() - clip.height(), clip.width(), clip.height())));
}

// Gives a tilt from -5 to just under 5 degrees in 1000 steps: 0 gives -5, 500 gives 0 and 750
// gives 2.5.
float BaseLargeTitleContentSubViewHeaderView::randomRotation()
{
    const int random = int(QRandomGenerator::global()->generate() % 1000u);
    return (float(random) / 500.0f - 1.0f) * 5.0f;
}

// ---------------------------------------------------------------- BaseLargeTitleContentSubViewBookmarkHeaderView

BaseLargeTitleContentSubViewBookmarkHeaderView::BaseLargeTitleContentSubViewBookmarkHeaderView() = default;

BaseLargeTitleContentSubViewBookmarkHeaderView::~BaseLargeTitleContentSubViewBookmarkHeaderView()
{
    if (objectToBookmark_) objectToBookmark_->removeObserver(this);
}

void BaseLargeTitleContentSubViewBookmarkHeaderView::initWithBaseLargeTitleContentSubView(
    BaseLargeTitleContentSubView* subView)
{
    BaseLargeTitleContentSubViewHeaderView::initWithBaseLargeTitleContentSubView(subView);
    objectToBookmark_ = subView ? subView->objectToBookmark() : nullptr;
    if (objectToBookmark_) {
        QStringList keys{QStringLiteral("isBookmarked"), QStringLiteral("isPrivate")};
        // Only a Person can be drawn as start person, so only there does the key affect the
        // picture.
        if (dynamic_cast<Person*>(objectToBookmark_.get())) keys.append(QStringLiteral("isStartPerson"));
        QPointer<BaseLargeTitleContentSubViewBookmarkHeaderView> self(this);
        for (const QString& key : keys)
            objectToBookmark_->addObserver(this, key, KeyValueObservingOptionNew,
                                           [self](KeyValueCoding*, const QString&, const KeyValueChange&) {
                                               // The QPointer turns null when the view is
                                               // destroyed, so a late notice does nothing.
                                               if (!self) return;
                                               ++self->observedChanges_;
                                               self->setNeedsDisplay(true);
                                           });
    }
    // Chosen once and kept, so that the note does not change its tilt at each redraw.
    noteRotation_ = randomRotation();
}

QString BaseLargeTitleContentSubViewBookmarkHeaderView::notePictureName() const
{
    return BaseLargeTitleContentSubViewDetail::isStartPerson(objectToBookmark_.get())
               ? QStringLiteral("EditSheetViewNoteRed.png")
               : QStringLiteral("EditSheetViewNote.png");
}

// The note is fitted into the bounds less the page overlap and a margin of 2: bounds of 100 × 100
// with an overlap of 24 leave 96 × 72 at (2, 2). Drawing uses the same picture name, so the
// proportions match.
QRectF BaseLargeTitleContentSubViewBookmarkHeaderView::noteRect() const
{
    QRectF rect = bounds();
    const qint64 overlap = subView() ? subView()->pageTopOverlapIfFirstContentSubView() : 0;
    rect.setHeight(rect.height() - qreal(overlap));
    rect.adjust(2, 2, -2, -2);
    return VLDrawing_GeometryHelper::fittedRectInBounds(rect, Images::imageNamed(notePictureName()).size());
}

void BaseLargeTitleContentSubViewBookmarkHeaderView::updateTrackingAreas()
{
    BaseLargeTitleContentSubViewHeaderView::updateTrackingAreas();
    replaceBoundsTrackingArea(boundsTrackingArea_);
}

void BaseLargeTitleContentSubViewBookmarkHeaderView::drawRect(const QRectF& /*dirtyRect*/)
{
    using namespace BaseLargeTitleContentSubViewDetail;
    const QRectF note = noteRect();
    GraphicsContext::saveGraphicsState();
    // What follows is laid out unrotated and turned as a whole about the centre of the note, so
    // marker and lock tilt with it.
    rotateAbout(note.center(), noteRotation_);

    setShadow(mouseIsInside_ ? 5 : 4, mouseIsInside_ ? 0.5 : 0.3);
    Drawing::drawImage(Images::imageNamed(notePictureName()), note);
    // Ends the shadow so that the marker and the lock are drawn without one.
    Shadow::clear();

    const bool bookmarked = objectToBookmark_ && objectToBookmark_->isBookmarked();
    const QImage marker = Images::imageNamed(bookmarked ? QStringLiteral("EditSheetViewNoteBookmarked")
                                                        : QStringLiteral("EditSheetViewNoteNotBookmarked"));
    // Inset by 12 and moved by 6 in y: a note of 72 × 72 at (2, 2) puts the marker at (14, 20)
    // with 48 × 48.
    const QRectF markerRect = note.adjusted(12, 12, -12, -12).translated(0, 6);
    Drawing::drawImage(marker, markerRect);
    // A second pass over the same place makes translucent parts of the marker stronger while the
    // mouse is inside.
    if (mouseIsInside_) Drawing::drawImage(marker, markerRect);

    if (objectToBookmark_ && objectToBookmark_->isPrivate())
        Drawing::drawImage(VLDrawing_ImagesHelper::imageNamed(QStringLiteral("IsPrivateLockIcon.png")),
                           QRectF(note.x() + 7, note.y() + 7, 16, 16), QRectF(), CompositingOperation::SourceOver,
                           0.75);
    GraphicsContext::restoreGraphicsState();
}

// Builds a new menu for each click, so titles and entries match the object's present state. The
// caller owns the result; without an object it is empty.
Menu* BaseLargeTitleContentSubViewBookmarkHeaderView::bookmarkMenu()
{
    using namespace BaseLargeTitleContentSubViewDetail;
    auto* menu = new Menu();
    BaseObject* object = objectToBookmark_.get();
    if (!object) return menu;

    MenuItem* item = menu->addItemWithTitle(
        menuText(object->isBookmarked() ? "_RemoveBookmarkMenuItem" : "_AddBookmarkMenuItem"),
        QStringLiteral("toggleBookmark:"));
    item->setTarget(this);

    ManagedObjectContext* context = object->managedObjectContext();
    // The entry is left out for the present start person, and for an object without a context,
    // where there is no store to ask or change.
    if (dynamic_cast<Person*>(object) && context && ContextAdditions::startPerson(*context).get() != object) {
        item = menu->addItemWithTitle(menuText("_SetStartPersonMenuItem"), QStringLiteral("setStartPerson:"));
        item->setTarget(this);
    }
    menu->addItem(MenuItem::separatorItem());

    item = menu->addItemWithTitle(
        menuText(object->isPrivate() ? "_MarkAsNotPrivateMenuItem" : "_MarkAsPrivateMenuItem"),
        QStringLiteral("togglePrivate:"));
    item->setTarget(this);
    menu->addItem(MenuItem::separatorItem());

    item = menu->addItemWithTitle(menuText("_BookmarksMenuItem"));
    item->setImage(VLDrawing_ImagesHelper::imageNamed(QStringLiteral("BookmarkedIcon")), QSizeF(20, 20));
    auto* submenu = new Menu();
    if (context && object->entity()) {
        // The fetch goes by the entity name of this object, so the submenu offers bookmarks of the
        // same entity only.
        const FetchRequest request(object->entity()->name(),
                                   Predicate::predicateWithFormat(QStringLiteral("isBookmarked==1")));
        for (const ManagedObjectRef& bookmarked : context->executeFetchRequest(request)) {
            auto* model = dynamic_cast<BaseObject*>(bookmarked.get());
            if (!model) continue;
            MenuItem* entry = submenu->addItemWithTitle(model->objectDescription(), QStringLiteral("selectObject:"));
            entry->setImage(Images::imageNamed(model->objectIcon()), QSizeF(20, 20));
            // Carries the object to selectObject(), which reads it back from the clicked item.
            entry->setRepresentedObject(toVariant(bookmarked));
            entry->setTarget(this);
        }
    }
    if (submenu->numberOfItems() == 0) submenu->addItemWithTitle(menuText("_NoBookmarksFoundMenuItem"));
    item->setSubmenu(submenu);
    return menu;
}

void BaseLargeTitleContentSubViewBookmarkHeaderView::mouseDown(const Event& event)
{
    if (!bounds().contains(convertPointFromView(event.locationInWindow(), nullptr))) return;
    // The menu is destroyed when this method returns, so the pop-up has to have finished by then.
    std::unique_ptr<Menu> menu(bookmarkMenu());
    Menu::popUpContextMenu(menu.get(), event, this);
}

void BaseLargeTitleContentSubViewBookmarkHeaderView::mouseEntered(const Event& event)
{
    mouseIsInside_ = true;
    BaseLargeTitleContentSubViewHeaderView::mouseEntered(event);
    setNeedsDisplay(true);
}

void BaseLargeTitleContentSubViewBookmarkHeaderView::mouseExited(const Event& event)
{
    mouseIsInside_ = false;
    BaseLargeTitleContentSubViewHeaderView::mouseExited(event);
    setNeedsDisplay(true);
}

void BaseLargeTitleContentSubViewBookmarkHeaderView::selectObject(QObject* sender)
{
    auto* item = qobject_cast<MenuItem*>(sender);
    EditSheetView* sheet = subView() ? subView()->editSheetView() : nullptr;
    // Passes on the represented object set in bookmarkMenu(). A sender that is not a menu item, or
    // a view without a sheet, makes this do nothing.
    if (item && sheet) sheet->requestSelectionOfObjct(item->representedObject());
}

void BaseLargeTitleContentSubViewBookmarkHeaderView::setStartPerson(QObject* /*sender*/)
{
    if (!objectToBookmark_ || !objectToBookmark_->managedObjectContext()) return;
    // The type is not checked here; bookmarkMenu() offers the command only for a Person.
    ContextAdditions::setStartPerson(*objectToBookmark_->managedObjectContext(), objectToBookmark_.get());
}

// Asks for no redraw itself: the observation of isBookmarked set up at init does that.
void BaseLargeTitleContentSubViewBookmarkHeaderView::toggleBookmark(QObject* /*sender*/)
{
    if (objectToBookmark_) objectToBookmark_->setIsBookmarked(!objectToBookmark_->isBookmarked());
}

void BaseLargeTitleContentSubViewBookmarkHeaderView::togglePrivate(QObject* /*sender*/)
{
    if (objectToBookmark_) objectToBookmark_->setIsPrivate(!objectToBookmark_->isPrivate());
}

// ---------------------------------------------------------------- BaseLargeTitleContentSubViewMediaHeaderView

BaseLargeTitleContentSubViewMediaHeaderView::BaseLargeTitleContentSubViewMediaHeaderView() = default;

BaseLargeTitleContentSubViewMediaHeaderView::~BaseLargeTitleContentSubViewMediaHeaderView()
{
    if (mediaContainer_) mediaContainer_->removeObserver(this);
}

void BaseLargeTitleContentSubViewMediaHeaderView::initWithBaseLargeTitleContentSubView(
    BaseLargeTitleContentSubView* subView)
{
    BaseLargeTitleContentSubViewHeaderView::initWithBaseLargeTitleContentSubView(subView);
    mediaContainer_ = subView ? subView->objectForMedia() : nullptr;
    if (mediaContainer_) {
        QPointer<BaseLargeTitleContentSubViewMediaHeaderView> self(this);
        for (const QString& key : {QStringLiteral("mediaRelations"), QStringLiteral("findBestMediaPictureRepresentation")})
            mediaContainer_->addObserver(this, key, KeyValueObservingOptionNew,
                                         [self](KeyValueCoding*, const QString&, const KeyValueChange&) {
                                             if (!self) return;
                                             const bool wasHidden = self->isHidden();
                                             self->update();
                                             // A hidden header view takes no room, so its
                                             // appearing or vanishing changes the title's place
                                             // and the required height. A swap of one picture for
                                             // another goes without a page layout.
                                             if (wasHidden == self->isHidden() || !self->subView()) return;
                                             if (EditSheetViewContentView* page = self->subView()->editSheetViewContentView())
                                                 page->adjustFrameToRequiredSizeAndLayout();
                                         });
    }
    imageRotation_ = randomRotation();
    // Runs after the container is set, so that the view starts out hidden when there is no
    // picture.
    update();
}

// Without a container or a picture the view hides itself, and alignHeaderViews() then skips it. It
// stays in its list, so that a later picture can show it again.
void BaseLargeTitleContentSubViewMediaHeaderView::update()
{
    image_ = mediaContainer_ ? MediaContainer::bestThumbnailImageWithSize(mediaContainer_.get(), QSize(128, 128))
                             : QImage();
    if (!image_.isNull()) {
        setHidden(false);
        setNeedsDisplay(true);
    } else {
        setHidden(true);
    }
    // The clip's position depends on where the image lies, so it is placed again for each new
    // image.
    layoutSubViews();
}

QRectF BaseLargeTitleContentSubViewMediaHeaderView::rectForImage() const
{
    QRectF rect = bounds();
    const qint64 overlap = subView() ? subView()->pageTopOverlapIfFirstContentSubView() : 0;
    rect.setHeight(rect.height() - qreal(overlap));
    rect.adjust(5, 5, -5, -5);
    return VLDrawing_GeometryHelper::fittedRectInBounds(rect, image_.size());
}

void BaseLargeTitleContentSubViewMediaHeaderView::drawRect(const QRectF& /*dirtyRect*/)
{
    if (image_.isNull()) return;
    const QRectF rect = rectForImage();
    GraphicsContext::saveGraphicsState();
    BaseLargeTitleContentSubViewDetail::rotateAbout(rect.center(), imageRotation_);
    BaseLargeTitleContentSubViewDetail::setShadow(2, 0.3);
    Drawing::drawImage(image_, rect);
    GraphicsContext::restoreGraphicsState();
}

// Does not call the base class, so the press is not handled there; the click takes effect on
// release, in mouseUp().
void BaseLargeTitleContentSubViewMediaHeaderView::mouseDown(const Event& /*event*/)
{
}

void BaseLargeTitleContentSubViewMediaHeaderView::mouseUp(const Event& event)
{
    if (!bounds().contains(convertPointFromView(event.locationInWindow(), nullptr))) return;
    EditSheetViewContentView* page = subView() ? subView()->editSheetViewContentView() : nullptr;
    if (!page) return;
    BaseEditSheetContentSubView* media =
        page->subViewWithClass(QStringLiteral("SharedEditSheetContentSubView_MediaContentView"));
    // Nothing scrolls on a page without a media section. The rectangle is 10 larger on each side,
    // so that the section shows with a margin.
    if (media) media->scrollRectToVisible(media->bounds().adjusted(-10, -10, 10, 10));
}

float BaseLargeTitleContentSubViewMediaHeaderView::percentageXPositionForPaperClip() const
{
    if (image_.isNull() || bounds().width() <= 0) return 0;
    // The image's left offset becomes 0.1 plus 0.8 of its share of the width: an image starting at
    // x = 25 in a header 100 wide gives 0.3. The early return also avoids dividing by a zero
    // width.
    return float(0.1 + 0.8 * (rectForImage().x() / bounds().width()));
}

// ---------------------------------------------------------------- BaseLargeTitleContentSubViewHeaderViewPaperClipView

BaseLargeTitleContentSubViewHeaderViewPaperClipView::BaseLargeTitleContentSubViewHeaderViewPaperClipView(
    const QRectF& frame)
    : View(frame), paperClipImage_(Images::imageNamed(QStringLiteral("EditSheetViewPaperClip")))
{
}

BaseLargeTitleContentSubViewHeaderViewPaperClipView::~BaseLargeTitleContentSubViewHeaderViewPaperClipView() = default;

void BaseLargeTitleContentSubViewHeaderViewPaperClipView::drawRect(const QRectF& /*dirtyRect*/)
{
    const QRectF rect =
        Drawing::integralRect(VLDrawing_GeometryHelper::fittedRectInBounds(bounds(), paperClipImage_.size()));
    GraphicsContext::saveGraphicsState();
    BaseLargeTitleContentSubViewDetail::setShadow(2, 0.3);
    Drawing::drawImage(paperClipImage_, rect, QRectF(), CompositingOperation::SourceOver, 0.75);
    GraphicsContext::restoreGraphicsState();
}

// ---------------------------------------------------------------- BaseLargeTitleContentSubView

BaseLargeTitleContentSubView::BaseLargeTitleContentSubView() = default;

BaseLargeTitleContentSubView::~BaseLargeTitleContentSubView() = default;

// The order of adding counts: layout goes from the outer edge inwards at each side. A null view is
// ignored.
void BaseLargeTitleContentSubView::addHeaderView(BaseLargeTitleContentSubViewHeaderView* view, bool atLeftSide)
{
    if (!view) return;
    (atLeftSide ? leftSideHeaderViews_ : rightSideHeaderViews_).append(view);
    addSubview(view);
}

// Takes the view out of the layout and the height only; it stays a subview.
void BaseLargeTitleContentSubView::removeHeaderView(BaseLargeTitleContentSubViewHeaderView* view)
{
    leftSideHeaderViews_.removeAll(view);
    rightSideHeaderViews_.removeAll(view);
}

qint64 BaseLargeTitleContentSubView::maximumHeightOfHeaderViews() const
{
    qint64 height = 0;
    for (const auto* list : {&leftSideHeaderViews_, &rightSideHeaderViews_})
        for (const BaseLargeTitleContentSubViewHeaderView* view : *list)
            if (!view->isHidden()) height = std::max(height, qint64(view->requiredSize().height()));
    return height;
}

// The last visible view of each list decides the edge, because alignHeaderViews() places later
// views further inwards. The frames must be current: with a left view ending at 100 and a right
// one starting at 420 in bounds 500 wide, the band has x 100 and width 320.
QRectF BaseLargeTitleContentSubView::spaceBetweenLeftAndRightHeaderViews() const
{
    const QRectF b = bounds();
    qreal left = 0;
    qreal right = b.width();
    for (const BaseLargeTitleContentSubViewHeaderView* view : leftSideHeaderViews_)
        if (!view->isHidden()) left = std::trunc(view->frame().x() + view->frame().width());
    for (const BaseLargeTitleContentSubViewHeaderView* view : rightSideHeaderViews_)
        if (!view->isHidden()) right = std::trunc(view->frame().x());
    return QRectF(b.x() + left, b.y(), right - left, b.height());
}

void BaseLargeTitleContentSubView::alignHeaderViews()
{
    const QRectF b = bounds();
    qreal x = std::trunc(b.x());
    for (BaseLargeTitleContentSubViewHeaderView* view : leftSideHeaderViews_) {
        if (view->isHidden()) continue;
        const QSizeF size = view->requiredSize();
        view->setFrame(QRectF(x, b.y() + b.height() - size.height(), size.width(), size.height()));
        // Called after the frame is set, as the paper clip is placed from the new bounds.
        view->layoutSubViews();
        x += size.width();
    }
    qreal r = std::trunc(b.x() + b.width());
    for (BaseLargeTitleContentSubViewHeaderView* view : rightSideHeaderViews_) {
        if (view->isHidden()) continue;
        const QSizeF size = view->requiredSize();
        // The edge moves before the view is placed, since x is the view's left side: from 500,
        // widths of 80 and 100 give 420 and 320.
        r = std::trunc(r - size.width());
        view->setFrame(QRectF(r, 0, size.width(), size.height()));
        view->layoutSubViews();
    }
}

// Each view is initialised before it joins the layout. The media view is made even when there is
// no picture yet, since it hides itself and can appear later.
void BaseLargeTitleContentSubView::buildHeaderViews()
{
    if (objectToBookmark()) {
        auto* note = new BaseLargeTitleContentSubViewBookmarkHeaderView();
        note->initWithBaseLargeTitleContentSubView(this);
        addHeaderView(note, false);
    }
    if (objectForMedia()) {
        auto* media = new BaseLargeTitleContentSubViewMediaHeaderView();
        media->initWithBaseLargeTitleContentSubView(this);
        addHeaderView(media, true);
    }
}

QRectF BaseLargeTitleContentSubView::rectForTitle() const
{
    const QRectF band = spaceBetweenLeftAndRightHeaderViews();
    const qreal width = bounds().width();
    const qreal a = std::trunc(band.x());
    const qreal b = std::trunc(width - band.width() - a);
    // Both sides get the larger of the two insets, so the title is centred in the whole view and
    // not in the band: in bounds 500 wide, a band at 100 of width 320 gives a = 100 and b = 80, so
    // x is 100 and the width 300.
    const qreal x = std::max(a, b);
    // With an overlap of 24 and a band starting at y = 0 this is 48 without a subtitle and 36 with
    // one, which leaves room for it.
    const qreal y = band.y() + qreal(pageTopOverlapIfFirstContentSubView()) + (subTitle().isEmpty() ? 24 : 12);
    return QRectF(x, y, width - 2 * x, 32);
}

QRectF BaseLargeTitleContentSubView::rectForSubTitle() const
{
    const QRectF title = rectForTitle();
    return QRectF(title.x(), title.y() + title.height(), title.width(), 14);
}

QFont BaseLargeTitleContentSubView::titleFontForTitle(const QString& title, qreal width)
{
    const QString helvetica = QStringLiteral("Helvetica");
    QFont font = Fonts::hasFontNamed(helvetica) ? Fonts::fontWithName(helvetica, 26) : Fonts::systemFontOfSize(26);
    const qreal titleWidth = VLDrawing_StringDrawingHelper::sizeOfString(title, font).width();
    // Scales in proportion to the width: a title 400 wide at 26 points gets 19.5 points in a width
    // of 300. It does not go below 10 points, so a very long title can stay wider than the
    // rectangle. The test against zero guards the division when width is negative.
    if (titleWidth > width && titleWidth > 0)
        font = Fonts::convertFont(font, std::max(qreal(10), Fonts::pointSize(font) * width / titleWidth));
    return font;
}

void BaseLargeTitleContentSubView::layoutContentViews()
{
    BaseEditSheetContentSubView::layoutContentViews();
    alignHeaderViews();
}

void BaseLargeTitleContentSubView::buildContentViews()
{
    BaseEditSheetContentSubView::buildContentViews();
    buildHeaderViews();
}

qint64 BaseLargeTitleContentSubView::requiredHeightForWidth(qint64 /*width*/) const
{
    // The width does not matter: visible header views up to 84 high leave 84, and one of 100 gives
    // 100.
    return std::max<qint64>(84, maximumHeightOfHeaderViews());
}

qint64 BaseLargeTitleContentSubView::pageTopOverlapIfFirstContentSubView() const
{
    // Hidden header views count too, so the overlap does not jump when the thumbnail appears or
    // vanishes.
    return leftSideHeaderViews_.isEmpty() && rightSideHeaderViews_.isEmpty() ? 0 : 24;
}

void BaseLargeTitleContentSubView::drawRect(const QRectF& dirtyRect)
{
    BaseEditSheetContentSubView::drawRect(dirtyRect);
    const QString titleText = title();
    if (!titleText.isEmpty()) {
        if (GraphicsContext* context = GraphicsContext::current()) context->setShouldAntialias(true);
        const QRectF rect = rectForTitle();
        Colors::setFill(Colors::whiteColor());
        Drawing::rectFill(rect);
        VLDrawing_StringDrawingHelper::drawString(titleText, rect, titleFontForTitle(titleText, rect.width()),
                                                  Colors::colorWithCalibratedWhite(0.15, 1), 1, 0);
    }
    const QString subTitleText = subTitle();
    // rectForTitle() makes the same test on the subtitle, so the title has already moved to make
    // room when this part draws.
    if (!subTitleText.isEmpty()) {
        const QRectF rect = rectForSubTitle();
        Colors::setFill(Colors::whiteColor());
        Drawing::rectFill(rect);
        VLDrawing_StringDrawingHelper::drawString(subTitleText, rect, BaseLargeTitleContentSubViewDetail::subTitleFont(),
                                                  Colors::grayColor(), 1, 5);
    }
}

QVariant BaseLargeTitleContentSubView::valueForKey(const QString& key) const
{
    if (key == QLatin1String("title")) return title();
    if (key == QLatin1String("subTitle")) return subTitle();
    return BaseEditSheetContentSubView::valueForKey(key);
}

#include "moc_BaseLargeTitleContentSubView.cpp"
