/*
 * Builds a dialog window around views loaded from a nib and runs it either attached to another
 * window or application-modally. init() loads the nib first, because createSheet() stacks the
 * views that the nib's outlets supply. When that load fails sheet_ stays null, and both open
 * methods take this as the sign to log and give up. openedAsSheet_ records how the dialog was
 * opened, so close() knows which kind of run to end. A self reference taken on opening and handed
 * to the run loop on closing spans the time in between.
 */
#include "Classes/Foundation/BaseSheet.h"

#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include <cmath>

using namespace Platform;
using namespace Platform::Colors;
using Platform::Fonts::boldSystemFontOfSize;

namespace BaseSheetFile {

// A function-local static is built on first use, so the handler can be set during start-up
// whatever the order of static initialisation. Returning a reference lets the setter and the
// opening code share one object; an empty function tests false and is skipped.
std::function<void()>& closeTopmostWidgetHandler()
{
    static std::function<void()> handler;
    return handler;
}

// The tint of the window a bar is in, else that of the window the sheet was
// opened on; invalid when neither has one.
QColor tintFor(const View* view, const BaseSheet* sheet)
{
    if (auto* window = qobject_cast<const Window*>(view->window())) {
        const QColor tint = window->effectiveTintColor();
        if (tint.isValid()) return tint;
    }
    if (sheet && sheet->windowForSheet()) return sheet->windowForSheet()->effectiveTintColor();
    return QColor();
}

// Mixes the tint halfway to black and lays it on at 10% opacity, so the bar's background still
// shows through. An invalid tint paints nothing.
void fillWithTint(const QRectF& bounds, const QColor& tint)
{
    if (!tint.isValid()) return;
    setFill(colorWithAlphaComponent(blendedColorWithFraction(tint, 0.5, blackColor()), 0.1));
    Drawing::rectFill(bounds);
}

// The half-point offset centres the line on a pixel row: a 38-point header gets y = 37.5. In the
// flipped header that is the lower edge.
void drawSeparator(const QRectF& bounds)
{
    setStroke(colorWithCalibratedWhite(0, 0.2));
    const qreal y = bounds.height() - 0.5;
    BezierPath::strokeLineFromPoint(QPointF(0, y), QPointF(bounds.width(), y));
}

} // namespace BaseSheetFile

// --- header and footer -------------------------------------------------------

BaseSheet_HeaderView::BaseSheet_HeaderView(const QRectF& frame, BaseSheet* baseSheet)
    : View(frame), baseSheet_(baseSheet)
{
}

// The tint is looked up at each draw, so a new one shows at the next repaint. A null title draws
// no text, while an empty one still counts as a title.
void BaseSheet_HeaderView::drawRect(const QRectF&)
{
    const QRectF rect = bounds();
    BaseSheetFile::fillWithTint(rect, BaseSheetFile::tintFor(this, baseSheet_.data()));
    if (style_ == 0) BaseSheetFile::drawSeparator(rect);
    if (!title_.isNull()) {
        VLDrawing_StringDrawingHelper::drawBlackEmbossedString(
            title_, QRectF(10, 10, rect.width() - 20, rect.height() - 10), boldSystemFontOfSize(14), 1, 5);
    }
}

BaseSheet_FooterView::BaseSheet_FooterView(const QRectF& frame, BaseSheet* baseSheet)
    : View(frame), baseSheet_(baseSheet)
{
}

void BaseSheet_FooterView::drawRect(const QRectF&)
{
    const QRectF rect = bounds();
    BaseSheetFile::fillWithTint(rect, BaseSheetFile::tintFor(this, baseSheet_.data()));
    BaseSheetFile::drawSeparator(rect);
}

// --- the sheet ----------------------------------------------------------------

BaseSheet::BaseSheet(QObject* parent)
    : QObject(parent)
{
}

// The bars are detached by hand because their QPointers would clear only in the QObject
// destructor, after this class's members are gone; a bar drawn during teardown could otherwise
// reach them. A sheet still attached is ended on its parent before its window is destroyed.
BaseSheet::~BaseSheet()
{
    topLevelObjectsFromNib_.clear();
    topLevelValuesFromNib_.clear();
    if (footerView_) footerView_->setBaseSheet(nullptr);
    if (headerView_) headerView_->setBaseSheet(nullptr);
    if (sheet_) {
        if (Window* parent = sheet_->sheetParent()) parent->endSheet(sheet_.get(), ModalResponseAbort);
        sheet_.reset();
    }
}

void BaseSheet::setCloseTopmostWidgetHandler(std::function<void()> handler)
{
    BaseSheetFile::closeTopmostWidgetHandler() = std::move(handler);
}

BaseSheet* BaseSheet::init()
{
    loadNib();
    createSheet();
    return this;
}

// A content view that is already set counts as loaded, so a second call does nothing. On failure
// contentView_ stays null, which makes createSheet() return without a window.
void BaseSheet::loadNib()
{
    if (contentView_) return;
    const QString name = nibName();
    const std::shared_ptr<Nib> nib = NibCache::nibNamed(name);
    if (!nib) {
        logf(QStringLiteral("Failed to load Sheet Window Nib '%@'"), name.isNull() ? QVariant() : QVariant(name));
        return;
    }
    // Outlets have to be connected before nibDidLoad(), which may use the views. During init() the
    // hook runs before the window exists, so sheet() is still null there.
    nib->instantiateWithOwner(this, &topLevelObjectsFromNib_, &topLevelValuesFromNib_);
    nibDidLoad();
}

// Stacks from the bottom up: bar, content, header. Content of 500 by 300 with a 44-point bar and a
// title gives a height of 300 + 44 + 38 = 382, with the footer at y = 0, the content at 44 and the
// header at 344.
void BaseSheet::createSheet()
{
    if (sheet_ || !contentView_) return;
    View* content = contentView_.data();
    View* bottomBar = bottomBarContentView_.data();
    const qreal width = content->frame().width();
    qreal height = content->frame().height();
    qreal bottom = 0;
    qreal offset = 0;
    if (bottomBar) {
        bottom = bottomBar->frame().height();
        height += bottom;
        offset = std::trunc(bottom);
    }
    const QString title = titleForHeader();
    if (!title.isNull()) height += kHeaderHeight;

    // Qt sizes windows in whole pixels; the container keeps the exact size.
    sheet_ = std::make_unique<Window>(QSizeF(width, height));
    // The limit hooks are asked once, here; a later change in their answers does not reach the
    // window. With the default 500 by 400 minimum, a resizable dialog built at 450 by 382 gets 450
    // by 382 as its Qt minimum.
    minSize_ = minSheetSize();
    maxSize_ = maxSheetSize();
    const QSize built = sheet_->size();
    if (isResizable()) {
        // The limits bind the user's resizing; a dialog built outside them
        // keeps its size rather than jumping to the limit.
        sheet_->setMinimumSize(QSize(std::min(qRound(minSize_.width()), built.width()),
                                     std::min(qRound(minSize_.height()), built.height())));
        sheet_->setMaximumSize(QSize(std::max(qRound(maxSize_.width()), built.width()),
                                     std::max(qRound(maxSize_.height()), built.height())));
    } else {
        sheet_->setFixedSize(built);
    }

    auto* container = new View(QRectF(0, 0, width, height));
    container->addSubview(content);
    content->setFrameOrigin(QPointF(0, offset));

    if (bottomBar) {
        auto* footer = new BaseSheet_FooterView(QRectF(0, 0, width, bottom), this);
        // The flexible margin above keeps the footer at the bottom while the window grows; the
        // header has its flexible margin below and stays at the top. The content's own mask is
        // left as the nib set it.
        footer->setAutoresizingMask(ViewWidthSizable | ViewMaxYMargin);
        bottomBar->setFrame(QRectF(QPointF(0, 0), footer->frame().size()));
        footer->addSubview(bottomBar);
        container->addSubview(footer);
        footerView_ = footer;
    }
    if (!title.isNull()) {
        const QRectF contentFrame = content->frame();
        auto* header = new BaseSheet_HeaderView(
            QRectF(0, contentFrame.y() + contentFrame.height(), width, kHeaderHeight), this);
        header->setHeaderStyle(headerStyle());
        header->setAutoresizingMask(ViewWidthSizable | ViewMinYMargin);
        header->setTitle(title);
        container->addSubview(header);
        headerView_ = header;
    }
    sheet_->setContentView(container);
    // Comes after setContentView() so that the exact size stands even if the window fitted the
    // container to its whole pixels.
    container->setFrame(QRectF(0, 0, width, height));
}

// A sheet whose nib did not load has no window to show.
void BaseSheet::logMissingWindow() const
{
    const QString name = nibName();
    logf(QStringLiteral("Cannot open sheet %@: its nib '%@' did not load"), metaObject()->className(),
         name.isNull() ? QVariant() : QVariant(name));
}

// lock() yields null for a sheet no shared_ptr holds, where shared_from_this() would throw.
void BaseSheet::retainWhileOpen()
{
    if (std::shared_ptr<BaseSheet> self = weak_from_this().lock()) selfWhileOpen_ = std::move(self);
}

// Moves the reference into the callback, which may drop the last one and so delete the sheet.
// Until then the caller may go on using members.
void BaseSheet::releaseAtEndOfPass()
{
    if (!selfWhileOpen_) return;
    RunLoop::main().callAtEndOfPass(nullptr, QString(), [held = std::move(selfWhileOpen_)]() mutable {
        held.reset();
    });
    selfWhileOpen_.reset();
}

// The parent window is stored before sheetWillAppear(), so the hook can read it, but isOpen() is
// still false there and turns true before sheetDidAppear(). The bars are redrawn because their
// tint can come from that window.
void BaseSheet::openAsSheetModalForWindow(Window* window)
{
    if (isOpen_) return;
    if (!sheet_) {
        logMissingWindow();
        return;
    }
    if (!window) {
        logf(QStringLiteral("Cannot open sheet %@ on no window"), metaObject()->className());
        return;
    }
    if (const std::function<void()>& handler = BaseSheetFile::closeTopmostWidgetHandler()) handler();
    openedAsSheet_ = true;
    retainWhileOpen();
    windowForSheet_ = window;
    sheetWillAppear();
    isOpen_ = true;
    window->beginSheet(sheet_.get());
    if (footerView_) footerView_->setNeedsDisplay(true);
    if (headerView_) headerView_->setNeedsDisplay(true);
    sheetDidAppear();
}

// sheetDidAppear() runs before the modal loop starts, since runModalForWindow() blocks until the
// run ends. The run's code goes to modalSession_, while the caller gets the value last given to
// setModalSessionResult().
qint64 BaseSheet::openAsModal()
{
    if (isOpen_) return 0;
    if (!sheet_) {
        logMissingWindow();
        return 0;
    }
    openedAsSheet_ = false;
    retainWhileOpen();
    sheetWillAppear();
    isOpen_ = true;
    sheetDidAppear();
    // The self reference keeps the sheet alive through the run, whoever lets go.
    QPointer<BaseSheet> alive(this);
    const int code = ModalSession::runModalForWindow(sheet_.get());
    if (!alive) return 0;
    modalSession_ = code;
    return modalSessionResult_;
}

// A modal run needs both steps: the window is closed, and stopModal() lets openAsModal() return.
// Writing isOpen_ last is possible because the self reference is released later, not here. Closing
// a sheet that is not open has no effect.
void BaseSheet::close(QObject*)
{
    if (isOpen_ && sheet_) {
        if (openedAsSheet_) {
            if (Window* parent = sheet_->sheetParent()) parent->endSheet(sheet_.get());
        } else {
            sheet_->performClose();
            ModalSession::stopModal();
        }
        releaseAtEndOfPass();
    }
    isOpen_ = false;
}

QPushButton* BaseSheet::addDoneBottomBar(Platform::NibContext& nib, BaseSheet* owner, qreal width)
{
    // A height of 44 less margins of 8 above and below leaves 28 points for the button, which the
    // stretch pushes to the right.
    Platform::View* bar = nib.make<Platform::View>(QRectF(0, 0, width, 44));
    bar->setAutoresizingMask(Platform::ViewWidthSizable);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->addStretch(1);
    auto* done = new QPushButton(
        Platform::localizedString(QStringLiteral("_Common_Done"), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore")), bar);
    done->setObjectName(QStringLiteral("doneButton"));
    done->setDefault(true);
    done->setMinimumWidth(96);
    layout->addWidget(done);
    nib.addTopLevelObject(bar);
    nib.connectOutlet(owner, QStringLiteral("bottomBarContentView"), bar);
    QPointer<BaseSheet> guarded(owner);
    // Passing the owner as context also drops the connection when the owner is destroyed.
    QObject::connect(done, &QPushButton::clicked, owner, [guarded, done] {
        if (guarded) Platform::Menu::sendAction(QStringLiteral("close:"), guarded.data(), done);
    });
    return done;
}

// Has to run before createSheet(), which reads these two outlets to stack the views.
void BaseSheet::installNibViews(Platform::NibContext& nib, BaseSheet* owner, Platform::View* content, Platform::View* bar)
{
    nib.addTopLevelObject(content);
    nib.addTopLevelObject(bar);
    nib.connectOutlet(owner, QStringLiteral("contentView"), content);
    nib.connectOutlet(owner, QStringLiteral("bottomBarContentView"), bar);
}

#include "moc_BaseSheet.cpp"
