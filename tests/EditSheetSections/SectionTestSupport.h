#pragma once

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Platform/Store/ManagedObject.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <QVariantList>

#include <memory>

// What the tests of the record sheets' shared sections have in common: a
// pane that shows one section alone, the sheet in a window, clicks and texts.
namespace SectionTestSupport {

QString sectionText(const char* key);     // table "SharedEditSheetContentSubViews"
QString commonText(const char* key);      // the framework's "CoreCommon"
QString personPaneText(const char* key);  // table "EditPersonSheetPane"

// Presses and releases the left button clicks times at point (view bounds);
// the second press is a double click.
void clickAt(Platform::View* view, const QPointF& point, int clicks = 1);

// The titles of a menu as shown ("-" for a separator).
QStringList titlesOf(const Platform::Menu* menu);

// A record pane showing the sections of the given classes; it records the
// edit requests the sections make.
class SectionPane : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    explicit SectionPane(QStringList classNames) : classNames_(std::move(classNames)) {}

    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return classNames_; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }

    QVariantList editRequests;

private:
    QStringList classNames_;
};

// A window whose content is an edit sheet driven by a pane.
struct SheetInWindow {
    SheetInWindow(QObject* pane, const QSizeF& size); // pane: a QObject that is an EditSheetViewDelegate

    // Builds the page for the record (the rebuild delay passed on the
    // virtual clock) and answers its section of class T named className.
    template <class T>
    T* show(Platform::ManagedObject* record, const QString& className)
    {
        rebuild(record);
        return section<T>(className);
    }
    void rebuild(Platform::ManagedObject* record);

    template <class T>
    T* section(const QString& className) const
    {
        EditSheetViewContentView* page = sheet->currentContentView();
        return page ? dynamic_cast<T*>(page->subViewWithClass(className)) : nullptr;
    }

    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr; // owned by the window
};

} // namespace SectionTestSupport
