/*
 * Builds and closes small alert-like windows. makeAlertLayout puts together the window, its
 * content view and three labels through makeLabel, and hands back plain pointers for the caller to
 * fill in, the icon by way of setIconImage. The last two functions serve the end of such a window:
 * one takes it off the screen, the other puts off the release of the object behind it.
 */
#include "Classes/Foundation/DialogWindowSupport.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QLabel>
#include <QPixmap>

using namespace Platform;

namespace DialogWindowSupport {

QLabel* makeLabel(QWidget* parent, const QRect& geometry, const QFont& font, const QString& name)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(geometry);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

AlertLayout makeAlertLayout(NibContext& nib, int width, int height, const QString& headlineName,
                            const QString& informativeName, int informativeY)
{
    AlertLayout layout;
    layout.window = nib.make<Window>(QSizeF(width, height));
    layout.content = new View(QRectF(0, 0, width, height));
    layout.window->setContentView(layout.content);
    layout.icon = makeLabel(layout.content, QRect(20, 20, 64, 64), Fonts::systemFontOfSize(13), QStringLiteral("iconView"));
    // Overrides the top-left alignment from makeLabel, so that an image smaller than the box sits
    // in its middle.
    layout.icon->setAlignment(Qt::AlignCenter);
    // The text starts at 100, which is the icon's right edge at 84 plus a gap of 16, and ends 20
    // short of the window's edge: a width of 420 gives 300.
    layout.headline = makeLabel(layout.content, QRect(100, 18, width - 120, 20), Fonts::boldSystemFontOfSize(13),
                                headlineName);
    layout.informative = makeLabel(layout.content, QRect(100, informativeY, width - 120, 32),
                                   Fonts::systemFontOfSize(11), informativeName);
    layout.informative->setWordWrap(true);
    return layout;
}

void setIconImage(QLabel* iconView, const QImage& image)
{
    if (!iconView) return;
    if (image.isNull()) {
        iconView->clear();
        return;
    }
    const QSize box = iconView->size();
    QImage scaled = image;
    // Only shrinks: 128 x 64 in a 64 x 64 box becomes 64 x 32, while 32 x 32 stays as it is.
    if (image.width() > box.width() || image.height() > box.height())
        scaled = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    iconView->setPixmap(QPixmap::fromImage(scaled));
}

void endSheetOrOrderOut(Window* window)
{
    if (!window) return;
    if (Window* parent = window->sheetParent())
        parent->endSheet(window);   // which orders the sheet out
    else
        window->orderOut();
}

void releaseAtEndOfPass(std::shared_ptr<void> held)
{
    if (!held) return;
    // The closure takes over this reference; it is mutable so that it can reset its own copy.
    RunLoop::main().callAtEndOfPass(nullptr, QString(), [held = std::move(held)]() mutable { held.reset(); });
}

} // namespace DialogWindowSupport
