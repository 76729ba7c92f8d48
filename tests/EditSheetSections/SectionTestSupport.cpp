/*
 * Carries out the shared test helpers by the same routes a user's actions and the display take.
 * Texts are looked up in the localization tables, and clicks are sent to the view as Qt mouse
 * events. SheetInWindow creates window and sheet once and connects the pane; rebuild() can then be
 * called again for another record.
 */
#include "SectionTestSupport.h"

#include "Platform/Base/Localization.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace SectionTestSupport {

QString sectionText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("SharedEditSheetContentSubViews"));
}

QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

QString personPaneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditPersonSheetPane"));
}

void clickAt(Platform::View* view, const QPointF& point, int clicks)
{
    const QPointF at = view->widgetPointFromBounds(point);
    for (int i = 0; i < clicks; ++i) {
        // Qt reports the second press as a double click event, not as a press, so clicks = 2 sends
        // press, release, double click, release.
        const QEvent::Type downType = i == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick;
        QMouseEvent down(downType, at, view->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, at, view->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier);
        QCoreApplication::sendEvent(view, &up);
    }
}

QStringList titlesOf(const Platform::Menu* menu)
{
    QStringList titles;
    for (const Platform::MenuItem* item : menu->items())
        titles.append(item->isSeparatorItem() ? QStringLiteral("-") : item->title());
    return titles;
}

SheetInWindow::SheetInWindow(QObject* pane, const QSizeF& size)
{
    window = std::make_unique<Platform::Window>(size);
    sheet = new EditSheetView(QRectF(QPointF(0, 0), size));
    window->setContentView(sheet);
    window->makeKeyAndOrderFront();
    sheet->setEditSheetViewDelegate(pane);
}

void SheetInWindow::rebuild(Platform::ManagedObject* record)
{
    // A null record becomes an invalid variant, which leaves the sheet without a root object. The
    // delay is waited out because the page is not built within the call.
    sheet->rebuildWithRootObject(record ? Platform::toVariant(Platform::ManagedObjectRef(record)) : QVariant());
    Testing::advance(EditSheetView::rebuildDelay);
}

} // namespace SectionTestSupport

#include "moc_SectionTestSupport.cpp"
