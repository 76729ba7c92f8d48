#pragma once

#include "Classes/Foundation/BaseSheet.h"
#include "Platform/UI/ImageBrowserView.h"

#include <QSizeF>

class QPushButton;

// A resizable sheet that picks pictures in a thumbnail browser and imports
// them: Import is enabled while the browser has a selection, and a double
// click on a picture imports at once.
class PhotoBrowserImportSheet : public BaseSheet, public Platform::ImageBrowserDelegate {
    Q_OBJECT
public:
    // Hands the chosen pictures to the delegate and closes.
    virtual void import(QObject* sender = nullptr) = 0;
    // The views the subclass's nib made; null before it loads.
    virtual Platform::ImageBrowserView* photoBrowser() const = 0;
    virtual QPushButton* importButton() const = 0;

    bool isResizable() const override { return true; }
    QSizeF minSheetSize() const override { return QSizeF(700, 400); }
    QSizeF maxSheetSize() const override { return QSizeF(1500, 1000); }

    void imageBrowserSelectionDidChange(Platform::ImageBrowserView* browser) override;
    void imageBrowserCellWasDoubleClickedAtIndex(Platform::ImageBrowserView* browser, qint64 index) override;

protected:
    void updateImportButton();
};
