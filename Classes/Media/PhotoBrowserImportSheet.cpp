/*
 * Enables Import only while the browser has a selection, and sends a double click straight to the
 * subclass's import().
 */
#include "Classes/Media/PhotoBrowserImportSheet.h"

#include <QPushButton>

void PhotoBrowserImportSheet::updateImportButton()
{
    QPushButton* button = importButton();
    if (!button) return;
    Platform::ImageBrowserView* browser = photoBrowser();
    // A missing browser counts as no selection, so the button goes disabled.
    button->setEnabled(browser && !browser->selectionIndexes().isEmpty());
}

void PhotoBrowserImportSheet::imageBrowserSelectionDidChange(Platform::ImageBrowserView*)
{
    updateImportButton();
}

void PhotoBrowserImportSheet::imageBrowserCellWasDoubleClickedAtIndex(Platform::ImageBrowserView*, qint64)
{
    import(photoBrowser());
}

#include "moc_PhotoBrowserImportSheet.cpp"
