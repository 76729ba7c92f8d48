/*
 * Gathers helpers for the edit panes: one registers a nib with a standard container view, others
 * find a pane's sections and window, and the rest pass their work on to ObjectSelectPaneSupport or
 * the usage statistics. The lookups start from the pane's contentView() and give null when there
 * is none.
 */
#include "Classes/FunctionPanes/Edit/EditPaneSupport.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/ObjectSelectPaneSupport.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Window.h"

namespace EditPaneSupport {

void registerPaneNib(const QString& name, std::function<void(Platform::NibContext&)> more)
{
    if (Platform::Nib::hasNib(name)) return;
    // The builder is stored and can run after this function has returned, so it takes over more
    // instead of referring to the parameter.
    Platform::Nib::registerNib(name, [more = std::move(more)](Platform::NibContext& nib) {
        auto* content = nib.make<FunctionPaneContainerView>(QRectF(0, 0, 300, 300));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        // An owner that is not a pane controller is passed on as null by the cast.
        content->setFunctionPaneController(qobject_cast<BaseFunctionPaneController*>(nib.owner()));
        nib.addTopLevelObject(content);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        // Runs last, so the caller's additions find the content view already connected to its
        // owner.
        if (more) more(nib);
    });
}

BaseFunctionPaneContainerSubViewController* subViewControllerNamed(const BaseFunctionPaneController* pane, const QString& name)
{
    auto* container = pane ? qobject_cast<FunctionPaneContainerView*>(pane->contentView()) : nullptr;
    return container ? container->functionPaneSubViewControllerWithName(name) : nullptr;
}

Platform::Window* paneWindow(const BaseFunctionPaneController* pane)
{
    Platform::View* content = pane ? pane->contentView() : nullptr;
    return content ? qobject_cast<Platform::Window*>(content->window()) : nullptr;
}

Platform::TextField* addSearchFieldToBar(ButtonBar* bar, qint64 width)
{
    return ObjectSelectPaneSupport::addSearchFieldToBar(bar, width);
}

QSizeF largeListWidgetSize(const BaseFunctionPaneController* pane)
{
    return ObjectSelectPaneSupport::largeListWidgetSize(pane);
}

void countPaneUse(const BaseFunctionPaneController* pane)
{
    // metaObject() is virtual, so a pane class that declares Q_OBJECT is counted under its own
    // name and not under its base's.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QString::fromLatin1(pane->metaObject()->className()));
}

void logIgnoredHandoff(const QString& id, const char* what)
{
    ObjectSelectPaneSupport::logIgnoredHandoff(id, what);
}

} // namespace EditPaneSupport
