#pragma once

#include <QSizeF>
#include <QString>

#include <functional>

class BaseFunctionPaneContainerSubViewController;
class BaseFunctionPaneController;
class ButtonBar;

namespace Platform {
class NibContext;
class TextField;
class Window;
}

// What the edit pane bases (the person-aware panes and the record list
// panes) share about a pane's nib, sub-views, window and bar.
//
// Main thread only.
namespace EditPaneSupport {

// Registers the pane nib of that name: a container of the pane's sub-views
// as its content view; more adds the pane's own objects.
void registerPaneNib(const QString& name, std::function<void(Platform::NibContext&)> more = {});
// The pane's sub-view controller of that name (null before the content is
// built or when the layout leaves it out).
BaseFunctionPaneContainerSubViewController* subViewControllerNamed(const BaseFunctionPaneController* pane, const QString& name);
// The window the pane is shown in; null before it is placed.
Platform::Window* paneWindow(const BaseFunctionPaneController* pane);
// The standard bar search field of width points, at the bar's right.
Platform::TextField* addSearchFieldToBar(ButtonBar* bar, qint64 width);
// The size of a large list popover: the pane's content view inset by 32
// points on each side.
QSizeF largeListWidgetSize(const BaseFunctionPaneController* pane);
// Counts the pane's use under its class name.
void countPaneUse(const BaseFunctionPaneController* pane);
// Logs Handoff information refused for want of a record of that kind.
void logIgnoredHandoff(const QString& id, const char* what);

} // namespace EditPaneSupport
